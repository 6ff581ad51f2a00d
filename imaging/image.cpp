/*
 * Keeps an Image's pixels as a bottom-up, four-byte-padded DIB and works on them. decode clears
 * the image, picks a decoder from a format code or from the leading bytes, runs it under
 * guardAllocation and clears the image again on failure. create, clone and raiseTo24Bits size
 * their buffers through tryResize, so a lack of memory gives false or an empty image. encodeBmp
 * puts a bitmap file header before the bits, and saveBmp writes that file.
 */
#include "imaging/image.h"

#include "imaging/alloc_guard.h"
#include "imaging/decoders.h"

#include <algorithm>

#include <cstring>
#include <fstream>

int detectImageFormat(const uint8_t* data, size_t length) {
    // Data of 10 bytes or fewer is never recognised, even with a complete magic number.
    if (data == nullptr || length <= 10) {
        return kFormatAny;
    }
    static const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(data, kJ2k, 4) == 0) {
        return kFormatJ2k;
    }
    if (data[0] == 0xFF && data[1] == 0xD8) {
        return kFormatJpeg;
    }
    if (std::memcmp(data, kPng, 8) == 0) {
        return kFormatPng;
    }
    if (data[0] == 'B' && data[1] == 'M') {
        return kFormatBmp;
    }
    if (data[0] == 'G' && data[1] == 'I' && data[2] == 'F') {
        return kFormatGif;
    }
    return kFormatAny;
}

bool imageSizeAllowed(uint64_t width, uint64_t height) {
    // The sides are checked first, so the 64-bit product cannot overflow; 10,000 x 12,000 is
    // allowed, and 10,001 x 12,000 is not.
    return width != 0 && height != 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

namespace {

enum class Sniffed { Unknown, Bmp, Gif, Jpeg, Png, J2k, Jp2 };

Sniffed sniff(const uint8_t* data, size_t size) {
    static const uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    static const uint8_t kJp2[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                     0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    // Each test needs only the bytes it compares. Unlike detectImageFormat, a JPEG here needs a
    // third 0xFF byte and a GIF the whole "GIF8" prefix.
    if (size >= 12 && std::memcmp(data, kJp2, 12) == 0) {
        return Sniffed::Jp2;
    }
    if (size >= 8 && std::memcmp(data, kPng, 8) == 0) {
        return Sniffed::Png;
    }
    if (size >= 4 && std::memcmp(data, kJ2k, 4) == 0) {
        return Sniffed::J2k;
    }
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        return Sniffed::Jpeg;
    }
    if (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) {
        return Sniffed::Gif;
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return Sniffed::Bmp;
    }
    return Sniffed::Unknown;
}

void putLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void putLe32(std::vector<uint8_t>& out, uint32_t v) {
    putLe16(out, v & 0xFFFF);
    putLe16(out, v >> 16);
}

} // namespace

Image Image::clone() const {
    Image copy;
    // Without the memory for the pixels the copy is an invalid image.
    if (!tryResize(copy.bits_, bits_.size())) {
        return Image{};
    }
    std::copy(bits_.begin(), bits_.end(), copy.bits_.begin());
    copy.width_ = width_;
    copy.height_ = height_;
    copy.bpp_ = bpp_;
    copy.sourceWidth_ = sourceWidth_;
    copy.sourceHeight_ = sourceHeight_;
    copy.stride_ = stride_;
    copy.palette_ = palette_;
    return copy;
}

bool Image::create(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    clear();
    // clear() ran first, so every failure leaves the image empty.
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || !imageSizeAllowed(width, height)) {
        return false;
    }
    // e.g. width 10 at 24 bits: (240 + 31) / 32 x 4 = 32 bytes, two of them padding.
    size_t stride = dibStride(width, bitsPerPixel);
    if (!tryResize(bits_, stride * height)) {
        clear();
        return false;
    }
    width_ = width;
    height_ = height;
    bpp_ = bitsPerPixel;
    stride_ = stride;
    sourceWidth_ = width;
    sourceHeight_ = height;
    // A grey ramp: pixel value i shows grey level i.
    if (bpp_ == 8) {
        for (int i = 0; i < 256; ++i) {
            uint8_t v = static_cast<uint8_t>(i);
            palette_[i] = {v, v, v, 0};
        }
    }
    return true;
}

void Image::clear() {
    width_ = height_ = bpp_ = 0;
    sourceWidth_ = sourceHeight_ = 0;
    stride_ = 0;
    bits_.clear();
    bits_.shrink_to_fit();
    palette_ = {};
}

void Image::setSourceSize(uint32_t width, uint32_t height) {
    sourceWidth_ = width;
    sourceHeight_ = height;
}

bool Image::decode(const uint8_t* data, size_t size, int format, DecodeHint hint) {
    clear();
    if (data == nullptr || size == 0) {
        return false;
    }
    // Format codes 1..5 name the decoder; 0 looks at the data.
    static const Sniffed kByCode[] = {Sniffed::Unknown, Sniffed::Bmp, Sniffed::Gif,
                                      Sniffed::Jpeg,    Sniffed::Png, Sniffed::J2k};
    if (format < kFormatAny || format > kFormatJ2k) {
        return false;
    }
    // An explicit code skips sniffing, so JP2 files are decoded as JP2 only under kFormatAny; code
    // 5 always takes the codestream path.
    const Sniffed kind = format == kFormatAny ? sniff(data, size) : kByCode[format];
    bool ok = false;
    // The decoders size their buffers with tryResize; this only catches what
    // a library's own C++ might still throw.
    ok = guardAllocation([&] {
        switch (kind) {
        case Sniffed::Bmp:
            ok = decodeBmp(data, size, *this);
            break;
        case Sniffed::Gif:
            ok = decodeGif(data, size, *this);
            break;
        case Sniffed::Jpeg:
            ok = decodeJpeg(data, size, hint, *this);
            break;
        case Sniffed::Png:
            ok = decodePng(data, size, *this);
            break;
        case Sniffed::J2k:
            ok = decodeJ2k(data, size, false, *this);
            break;
        case Sniffed::Jp2:
            ok = decodeJ2k(data, size, true, *this);
            break;
        case Sniffed::Unknown:
            break;
        }
        return ok;
    });
    // A decoder that failed partway may have set fields, so the image is cleared again.
    if (!ok) {
        clear();
    }
    return ok;
}

RgbQuad Image::pixelColor(uint32_t x, uint32_t y) const {
    if (x >= width_ || y >= height_) {
        return {};
    }
    const uint8_t* r = row(y);
    if (bpp_ == 8) {
        // The entry's reserved byte is zeroed, as for 24-bit pixels.
        RgbQuad c = palette_[r[x]];
        c.reserved = 0;
        return c;
    }
    const uint8_t* p = r + 3 * static_cast<size_t>(x);
    return {p[0], p[1], p[2], 0};
}

bool Image::raiseTo24Bits() {
    if (!isValid()) {
        return false;
    }
    if (bpp_ == 24) {
        return true;
    }
    // The rows are built in a separate buffer and moved in only when complete, so a failed
    // allocation leaves the 8-bit image as it was.
    size_t stride = dibStride(width_, 24);
    std::vector<uint8_t> out;
    if (!tryResize(out, stride * height_)) {
        return false;
    }
    for (uint32_t y = 0; y < height_; ++y) {
        // Both offsets count from the bottom stored row, so the bottom-up order is kept.
        const uint8_t* src = bits_.data() + y * stride_;
        uint8_t* dst = out.data() + y * stride;
        for (uint32_t x = 0; x < width_; ++x) {
            const RgbQuad& c = palette_[src[x]];
            dst[3 * x] = c.blue;
            dst[3 * x + 1] = c.green;
            dst[3 * x + 2] = c.red;
        }
    }
    bits_ = std::move(out);
    stride_ = stride;
    bpp_ = 24;
    palette_ = {};
    return true;
}

std::vector<uint8_t> Image::encodeBmp() const {
    std::vector<uint8_t> out;
    if (!isValid()) {
        return out;
    }
    // e.g. 8 bits: 14 + 40 + 1024 puts the bits at offset 1078; 24 bits: at 54.
    uint32_t paletteBytes = bpp_ == 8 ? 256 * 4 : 0;
    uint32_t offset = 14 + 40 + paletteBytes;
    uint32_t imageBytes = static_cast<uint32_t>(bits_.size());
    // Reserved whole, so that the appends below cannot fail.
    if (!guardAllocation([&] {
            out.reserve(offset + imageBytes);
            return true;
        })) {
        return out;
    }
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    putLe32(out, offset + imageBytes);
    putLe32(out, 0);
    putLe32(out, offset);
    // BITMAPINFOHEADER, bottom-up, BI_RGB, 72 dpi
    putLe32(out, 40);
    putLe32(out, width_);
    // A positive height marks the rows bottom-up, as bits_ stores them, so they are appended
    // unchanged.
    putLe32(out, height_);
    putLe16(out, 1);
    putLe16(out, bpp_);
    putLe32(out, 0);
    putLe32(out, imageBytes);
    // 2835 pixels per metre is the 72 dpi.
    putLe32(out, 2835);
    putLe32(out, 2835);
    putLe32(out, bpp_ == 8 ? 256 : 0);
    putLe32(out, 0);
    if (bpp_ == 8) {
        for (const RgbQuad& c : palette_) {
            out.push_back(c.blue);
            out.push_back(c.green);
            out.push_back(c.red);
            out.push_back(0);
        }
    }
    out.insert(out.end(), bits_.begin(), bits_.end());
    return out;
}

bool Image::saveBmp(const std::string& path) const {
    std::vector<uint8_t> file = encodeBmp();
    if (file.empty()) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    // Closing flushes the stream, so fail() also covers a write error during the flush.
    out.close();
    return !out.fail();
}
