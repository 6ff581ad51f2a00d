// Camera RAW files through LibRaw (its thread-safe build, so that several
// pictures convert at once). A RAW file usually carries a full-size JPEG the
// camera made; that is taken when it is large enough, since developing the
// sensor data is slow. Sizes are checked against the imaging limits before
// LibRaw takes pixel memory.
#include "tools/kestrel-pack/picture_pixels.h"

#ifdef KESTREL_PACK_RAW

#include "imaging/decoders.h"
#include "imaging/fit_rect.h"
#include "imaging/image.h"
#include "imaging/jpeg_segments.h"
#include "imaging/orient.h"

#include <libraw.h>

#include <algorithm>
#include <memory>

namespace {

// The most sensor data LibRaw may allocate for one file, in megabytes: a
// 100-megapixel sensor at 16 bits a pixel takes 200.
constexpr unsigned kRawMemoryLimitMb = 512;

struct RawDeleter {
    void operator()(libraw_data_t* raw) const { libraw_close(raw); }
    void operator()(libraw_processed_image_t* image) const { libraw_dcraw_clear_mem(image); }
};

// LibRaw reports damaged data on the error stream unless told otherwise; the
// build names the file with its own reason.
void quietData(void*, const char*, const int) {}
void quietMemory(void*, const char*, const char*) {}

PictureError tooBigRaw() {
    return tooLarge("is larger than kestrel-pack converts (its sensor data needs more than " +
                    std::to_string(kRawMemoryLimitMb) + " MB)");
}

PictureError outOfMemory() {
    return tooLarge("not enough memory to convert it");
}

std::string damagedRaw(int code) {
    return std::string("damaged camera RAW file (") + libraw_strerror(code) + ")";
}

// The size of a JPEG from its first frame header; false when it has none.
bool jpegSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
    size_t pos = 0;
    JpegSegment segment;
    while (nextJpegSegment(data, size, pos, segment)) {
        const uint8_t marker = segment.marker;
        // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC): precision,
        // height, width.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC) {
            if (segment.size < 5)
                return false;
            const uint8_t* p = segment.payload;
            height = (uint32_t{p[1]} << 8) | p[2];
            width = (uint32_t{p[3]} << 8) | p[4];
            return width != 0 && height != 0;
        }
    }
    return false;
}

// LibRaw's flip (dcraw's numbering) as an EXIF orientation.
int orientationOfFlip(int flip) {
    switch (flip) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 5;
    case 5:
        return 8;
    case 6:
        return 6;
    case 7:
        return 7;
    default:
        return 1;
    }
}

} // namespace

bool rawFormatsBuiltIn() {
    return true;
}

bool decodeRaw(const uint8_t* data, size_t size, const FitBox& fit, bool developOnly,
               std::vector<uint8_t>& preview, RgbaPicture& picture, int& orientation,
               PictureError& error) {
    preview.clear();
    orientation = 1;
    // Only the common formats reach LibRaw's parsers (see rawHeaderAllowed).
    std::string refused;
    if (!rawHeaderAllowed(data, size, &refused)) {
        error = refused;
        return false;
    }
    std::unique_ptr<libraw_data_t, RawDeleter> raw(libraw_init(0));
    if (!raw) {
        error = tooLarge("not enough memory to read it");
        return false;
    }
    libraw_set_dataerror_handler(raw.get(), quietData, nullptr);
    libraw_set_memerror_handler(raw.get(), quietMemory, nullptr);
    // LibRaw's own ceiling on the sensor data it allocates (2 GB unless
    // told), on every worker at once.
    raw->params.max_raw_memory_mb = kRawMemoryLimitMb;
    // LibRaw reads the buffer only.
    int code = libraw_open_buffer(raw.get(), const_cast<uint8_t*>(data), size);
    if (code == LIBRAW_TOO_BIG) {
        error = tooBigRaw();
        return false;
    }
    if (code != LIBRAW_SUCCESS) {
        error = damagedRaw(code);
        return false;
    }
    const libraw_image_sizes_t& sizes = raw->sizes;
    if (sizes.width == 0 || sizes.height == 0) {
        error = "damaged camera RAW file (it gives no picture size)";
        return false;
    }
    if (!imageSizeAllowed(sizes.raw_width, sizes.raw_height) ||
        !imageSizeAllowed(sizes.width, sizes.height)) {
        error =
            tooLarge("is " + std::to_string(sizes.width) + " x " + std::to_string(sizes.height) +
                     " pixels, larger than kestrel-pack converts");
        return false;
    }
    // The size the picture is shown at, in the sensor's orientation (as the
    // preview is stored).
    const bool turned = orientationSwapsSides(orientationOfFlip(sizes.flip));
    uint32_t wantWidth = sizes.width, wantHeight = sizes.height;
    if (fit.active()) {
        const ImageSize fitted = turned ? fitRect(sizes.width, sizes.height, fit.height, fit.width)
                                        : fitRect(sizes.width, sizes.height, fit.width, fit.height);
        wantWidth = std::min<uint32_t>(wantWidth, fitted.width);
        wantHeight = std::min<uint32_t>(wantHeight, fitted.height);
    }
    if (!developOnly && libraw_unpack_thumb(raw.get()) == LIBRAW_SUCCESS &&
        raw->thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG && raw->thumbnail.thumb != nullptr &&
        raw->thumbnail.tlength > 0) {
        const auto* jpeg = reinterpret_cast<const uint8_t*>(raw->thumbnail.thumb);
        uint32_t width = 0, height = 0;
        if (jpegSize(jpeg, raw->thumbnail.tlength, width, height) && width >= wantWidth &&
            height >= wantHeight) {
            preview.assign(jpeg, jpeg + raw->thumbnail.tlength);
            orientation = orientationOfFlip(sizes.flip);
            return true;
        }
    }

    libraw_output_params_t& params = raw->params;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 8;
    // Half size takes each 2 x 2 block of the sensor as one pixel: much
    // quicker, and enough whenever the picture is reduced by half or more.
    params.half_size =
        fit.active() && sizes.width / 2 >= wantWidth && sizes.height / 2 >= wantHeight ? 1 : 0;
    if ((code = libraw_unpack(raw.get())) != LIBRAW_SUCCESS ||
        (code = libraw_dcraw_process(raw.get())) != LIBRAW_SUCCESS) {
        if (code == LIBRAW_TOO_BIG)
            error = tooBigRaw();
        else if (code == LIBRAW_UNSUFFICIENT_MEMORY)
            error = outOfMemory();
        else
            error = damagedRaw(code);
        return false;
    }
    // The developed picture comes turned upright by the RAW's orientation.
    std::unique_ptr<libraw_processed_image_t, RawDeleter> image(
        libraw_dcraw_make_mem_image(raw.get(), &code));
    if (!image || code != LIBRAW_SUCCESS) {
        if (code == LIBRAW_UNSUFFICIENT_MEMORY)
            error = outOfMemory();
        else
            error = damagedRaw(code);
        return false;
    }
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8 ||
        image->data_size < size_t{image->width} * image->height * 3) {
        error = "damaged camera RAW file (it does not develop to 8-bit RGB)";
        return false;
    }
    if (!picture.allocate(image->width, image->height, error))
        return false;
    const uint8_t* in = image->data;
    for (uint32_t y = 0; y < picture.height; ++y) {
        uint8_t* out = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
        }
    }
    return true;
}

#else

bool rawFormatsBuiltIn() {
    return false;
}

bool decodeRaw(const uint8_t*, size_t, const FitBox&, bool, std::vector<uint8_t>& preview,
               RgbaPicture&, int& orientation, PictureError& error) {
    preview.clear();
    orientation = 1;
    error = "a camera RAW file (RAW files need the Linux build of kestrel-pack)";
    return false;
}

#endif
