#include "imaging/decode_wic_win.h"

#include <wincodec.h>
#include <windows.h>

#include <limits>
#include <vector>

#include "imaging/alloc_guard.h"
#include "imaging/system_codec_win.h"

namespace {

// Rows copied at a time: keeps the 32-bit buffer small whatever the picture.
constexpr UINT kBandRows = 64;

// The size a width x height picture is read at for the hint: the size it will
// be shown at (hintedSize; never below one pixel), when that is smaller than
// the picture; false when the picture is read whole.
bool reducedSize(UINT width, UINT height, const DecodeHint& hint, UINT& outWidth, UINT& outHeight) {
    if (hint.boxWidth == 0 || hint.boxHeight == 0 ||
        (width <= hint.boxWidth && height <= hint.boxHeight))
        return false;
    const HintedSize shown = hintedSize(hint, width, height);
    const auto w = static_cast<uint64_t>(shown.width);
    const auto h = static_cast<uint64_t>(shown.height);
    outWidth = static_cast<UINT>(w > 0 ? w : 1);
    outHeight = static_cast<UINT>(h > 0 ? h : 1);
    return outWidth < width || outHeight < height;
}

bool decodeFrame(IWICImagingFactory* factory, const uint8_t* data, size_t size, Image& image,
                 const DecodeHint& hint) {
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    if (!openSystemCodecFrame(factory, data, size, stream, decoder, frame))
        return false;
    UINT width = 0;
    UINT height = 0;
    // The size the file claims is checked before any pixel memory is taken.
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<uint64_t>(width) * height > kMaxImagePixels)
        return false;
    // A picture larger than the hint's box is scaled by the codec's pipeline
    // as it is read, so the full-size pixels are never held here.
    const UINT fileWidth = width;
    const UINT fileHeight = height;
    IWICBitmapSource* source = frame.get();
    ComRef<IWICBitmapScaler> scaler;
    UINT outWidth = width;
    UINT outHeight = height;
    if (reducedSize(width, height, hint, outWidth, outHeight)) {
        if (SUCCEEDED(factory->CreateBitmapScaler(scaler.out())) &&
            SUCCEEDED(scaler->Initialize(frame.get(), outWidth, outHeight,
                                         WICBitmapInterpolationModeFant)))
            source = scaler.get();
        else {
            outWidth = width;
            outHeight = height;
        }
    }
    width = outWidth;
    height = outHeight;
    ComRef<IWICFormatConverter> converter;
    // Premultiplied alpha over black is the colour channels as they are.
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(source, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)))
        return false;
    if (!image.create(width, height, 24))
        return false;
    image.setSourceSize(fileWidth, fileHeight);
    const UINT bandStride = width * 4;
    std::vector<uint8_t> band;
    if (!tryResize(band, static_cast<size_t>(bandStride) * kBandRows))
        return false;
    for (UINT top = 0; top < height; top += kBandRows) {
        if (hint.cancelled != nullptr && hint.cancelled(hint.context))
            return false;
        const UINT rows = height - top < kBandRows ? height - top : kBandRows;
        const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width),
                           static_cast<INT>(rows)};
        if (FAILED(converter->CopyPixels(&rect, bandStride, bandStride * rows, band.data())))
            return false;
        for (UINT r = 0; r < rows; ++r) {
            const uint8_t* from = band.data() + static_cast<size_t>(r) * bandStride;
            uint8_t* to = image.row(top + r);
            for (UINT x = 0; x < width; ++x, from += 4, to += 3) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        }
    }
    return true;
}

} // namespace

bool decodeWithSystemCodecs(const uint8_t* data, size_t size, Image& image, DecodeHint hint) {
    image.clear();
    if (data == nullptr || size == 0)
        return false;
    ComScope com;
    if (!com.usable())
        return false;
    ComRef<IWICImagingFactory> factory;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(factory.out()))))
        return false;
    // Every COM object is released before COM is left.
    const bool decoded = decodeFrame(factory.get(), data, size, image, hint);
    if (!decoded)
        image.clear();
    return decoded;
}
