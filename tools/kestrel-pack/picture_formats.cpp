// WebP, HEIF/AVIF and TIFF decoding through libwebp, libheif and libtiff. The
// libraries are C: nothing here throws, and every size is checked against the
// imaging limits before pixel memory is taken.
#include "tools/kestrel-pack/picture_pixels.h"

#ifdef KESTREL_PACK_CONVERT

#include "imaging/decoders.h"
#include "imaging/image.h"

#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Builds text such as "damaged WebP picture (its header cannot be read)". An empty detail, as from
// a libheif error without a message, drops the parentheses.
std::string damaged(PictureFormat format, const std::string& detail) {
    std::string text = std::string("damaged ") + pictureFormatName(format) + " picture";
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}

// --- WebP -------------------------------------------------------------------

int webpOrientation(const uint8_t* data, size_t size) {
    const WebPData webp{data, size};
    WebPDemuxer* demux = WebPDemux(&webp);
    if (demux == nullptr)
        return 1;
    int orientation = 1;
    WebPChunkIterator chunk;
    // Only the first EXIF chunk is read. A file the demuxer cannot parse, or one without EXIF,
    // counts as upright. The chunk iterator is released before its demuxer is deleted.
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        orientation = exifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return orientation;
}

// The size comes from the header first, so pixel memory is taken at that size. The pixels then
// decode straight into it as RGBA rows, and orientation is read separately from the EXIF chunk. A
// failed allocate ends the decode and leaves error as allocate set it.
bool decodeWebP(const uint8_t* data, size_t size, RgbaPicture& picture, int& orientation,
                PictureError& error) {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK || features.width <= 0 ||
        features.height <= 0) {
        error = damaged(PictureFormat::WebP, "its header cannot be read");
        return false;
    }
    if (!picture.allocate(static_cast<uint32_t>(features.width),
                          static_cast<uint32_t>(features.height), error))
        return false;
    // Four bytes per RGBA pixel, with rows packed with no padding.
    const size_t stride = size_t{picture.width} * 4;
    if (features.has_animation) {
        // The first frame, as the engine shows the first frame of a GIF.
        const WebPData webp{data, size};
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) {
            error = "the WebP library does not match its headers";
            return false;
        }
        // RGBA matches the picture's byte layout. With no worker threads, decoding stays on the
        // caller's thread, since preparePicture itself runs on several threads.
        options.color_mode = MODE_RGBA;
        options.use_threads = 0;
        std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
            WebPAnimDecoderNew(&webp, &options), WebPAnimDecoderDelete);
        WebPAnimInfo info;
        uint8_t* frame = nullptr;
        int timestamp = 0;
        // The canvas must match the header size, because the memcpy below copies a whole picture's
        // worth of bytes out of the decoder's canvas-sized frame.
        if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) ||
            info.canvas_width != picture.width || info.canvas_height != picture.height ||
            !WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr) {
            error = damaged(PictureFormat::WebP, "its first frame does not decode");
            return false;
        }
        std::memcpy(picture.pixels.data(), frame, picture.pixels.size());
    } else if (WebPDecodeRGBAInto(data, size, picture.pixels.data(), picture.pixels.size(),
                                  static_cast<int>(stride)) == nullptr) {
        error = damaged(PictureFormat::WebP, "its pixels do not decode");
        return false;
    }
    orientation = webpOrientation(data, size);
    return true;
}

// --- HEIF and AVIF ------------------------------------------------------------

struct HeifDeleter {
    // One deleter type serves all three libheif objects; overload resolution picks the matching
    // release call.
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// Does not set orientation, because libheif's default decoding already applies the file's rotation
// and mirroring.
bool decodeHeif(PictureFormat format, const uint8_t* data, size_t size, RgbaPicture& picture,
                PictureError& error) {
    std::unique_ptr<heif_context, HeifDeleter> context(heif_context_alloc());
    if (!context) {
        error = tooLarge("not enough memory to read it");
        return false;
    }
    // libheif itself refuses images with a side above kMaxImageSide while parsing.
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kMaxImageSide));
    // The context reads the caller's bytes in place, so data must stay alive until the context is
    // freed when this function returns.
    heif_error result =
        heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr);
    heif_image_handle* rawHandle = nullptr;
    if (result.code == heif_error_Ok)
        result = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    // Owned at once, so any handle obtained is released on every return. When getting it failed,
    // rawHandle stays null and nothing is released.
    std::unique_ptr<heif_image_handle, HeifDeleter> handle(rawHandle);
    if (result.code != heif_error_Ok) {
        error = damaged(format, result.message != nullptr ? result.message : "");
        return false;
    }
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0) {
        error = damaged(format, "it gives no picture size");
        return false;
    }
    // Checked before the library decodes (and allocates) anything.
    if (!imageSizeAllowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height))) {
        error = tooLarge("is " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels, larger than kestrel-pack converts");
        return false;
    }
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    heif_image* rawImage = nullptr;
    // The default decoding options apply the file's rotation and mirroring.
    result = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                               nullptr);
    std::unique_ptr<heif_image, HeifDeleter> image(rawImage);
    if (result.code != heif_error_Ok || !image) {
        error = damaged(format, result.message != nullptr ? result.message : "");
        return false;
    }
    // The size is read back from the decoded image, because a 90-degree turn swaps the sides. A
    // 4000 x 3000 handle can decode to 3000 x 4000.
    const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // Any other sample depth is refused, since the copy below takes one byte per channel.
    if (plane == nullptr || outWidth <= 0 || outHeight <= 0 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8) {
        error = damaged(format, "its pixels do not decode to 8-bit RGB");
        return false;
    }
    if (!picture.allocate(static_cast<uint32_t>(outWidth), static_cast<uint32_t>(outHeight), error))
        return false;
    const size_t channels = alpha ? 4 : 3;
    // Each row must hold width pixels of 3 or 4 bytes. For example, an RGB image 100 pixels wide
    // needs a stride of at least 300.
    if (static_cast<size_t>(stride) < channels * picture.width) {
        error = damaged(format, "its pixel rows are too short");
        return false;
    }
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = plane + size_t{y} * static_cast<size_t>(stride);
        uint8_t* out = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x, in += channels, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // RGB sources get an opaque alpha of 255.
            out[3] = alpha ? in[3] : 255;
        }
    }
    return true;
}

// --- TIFF -------------------------------------------------------------------

// The file's bytes as a read-only libtiff stream.
struct TiffMemory {
    const uint8_t* data;
    size_t size;
    // Seeks may move this past size; reads there return 0.
    uint64_t position;
    // Holds the first error libtiff reports, for the message.
    std::string lastError;
};

TiffMemory& memoryOf(thandle_t handle) {
    return *static_cast<TiffMemory*>(handle);
}

// Gives a short read at the end of the data and 0 once past it.
tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t count) {
    TiffMemory& m = memoryOf(handle);
    if (count <= 0 || m.position >= m.size)
        return 0;
    const size_t n = std::min<uint64_t>(static_cast<uint64_t>(count), m.size - m.position);
    std::memcpy(buffer, m.data + m.position, n);
    m.position += n;
    return static_cast<tmsize_t>(n);
}

// Writes are refused; the stream is opened read-only.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

// SEEK_SET uses base 0. Only a position that would overflow 64 bits is refused, with -1.
toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    TiffMemory& m = memoryOf(handle);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = m.position;
    else if (whence == SEEK_END)
        base = m.size;
    if (offset > UINT64_MAX - base)
        return static_cast<toff_t>(-1);
    m.position = base + offset;
    return m.position;
}

int tiffClose(thandle_t) {
    return 0;
}

toff_t tiffSize(thandle_t handle) {
    return memoryOf(handle).size;
}

// Returning 0 tells libtiff the bytes are not mapped. The "m" in the open mode already keeps it
// from asking.
int tiffMap(thandle_t, void**, toff_t*) {
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Only the first message is kept, cut to 255 characters. Returning 1 keeps libtiff from also
// calling its global error handlers.
__attribute__((format(printf, 4, 0))) int tiffError(TIFF*, void* user, const char*,
                                                    const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    auto* m = static_cast<TiffMemory*>(user);
    if (m->lastError.empty())
        m->lastError = text;
    return 1;
}

// Warnings are dropped.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Opens the bytes through the callbacks above and reads the first directory's size and
// orientation. TIFFRGBAImage then decodes it into a raster of packed 32-bit pixels, which is
// un-premultiplied into picture. The orientation is returned for the caller to apply.
bool decodeTiff(const uint8_t* data, size_t size, RgbaPicture& picture, int& orientation,
                PictureError& error) {
    TiffMemory memory{data, size, 0, {}};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                         TIFFOpenOptionsFree);
    if (!options) {
        error = tooLarge("not enough memory to read it");
        return false;
    }
    // The handlers get &memory. It is declared before tiff, so it outlives the TIFF object
    // destroyed ahead of it.
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffError, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffQuiet, nullptr);
    // No single allocation inside libtiff beyond what the largest picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kMaxImagePixels * 4));
    std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(
        TIFFClientOpenExt("picture", "rm", &memory, tiffRead, tiffWrite, tiffSeek, tiffClose,
                          tiffSize, tiffMap, tiffUnmap, options.get()),
        TIFFClose);
    // The library's first error message is preferred over the generic detail.
    auto fail = [&](const std::string& detail) {
        error = damaged(PictureFormat::Tiff, memory.lastError.empty() ? detail : memory.lastError);
        return false;
    };
    if (!tiff)
        return fail("it does not open");
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
        return fail("it gives no picture size");
    uint16_t tag = ORIENTATION_TOPLEFT;
    // When the tag is absent, TIFFGetFieldDefaulted gives libtiff's default, top-left.
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &tag);
    // TIFFRGBAImageOK and TIFFRGBAImageBegin write their reason into a 1024-byte buffer, as
    // libtiff requires.
    char message[1024] = {};
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageOK(tiff.get(), message) ||
        !TIFFRGBAImageBegin(&reader, tiff.get(), 0, message))
        return fail(message);
    // Guarded only after Begin succeeded, so TIFFRGBAImageEnd runs exactly once on every later
    // return.
    std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> readerGuard(&reader, TIFFRGBAImageEnd);
    if (!picture.allocate(width, height, error))
        return false;
    // The raster comes in stored order; the orientation is applied afterwards
    // together with the other formats' (libtiff's own handling covers only the
    // four mirrorings, not the four turns).
    reader.orientation = ORIENTATION_TOPLEFT;
    reader.req_orientation = ORIENTATION_TOPLEFT;
    std::vector<uint32_t> raster;
    try {
        // One 32-bit word per pixel, computed in size_t. An allocation failure is reported as
        // TooLarge, not as damage.
        raster.resize(size_t{width} * height);
    } catch (const std::bad_alloc&) {
        error = tooLarge("not enough memory to convert it");
        return false;
    }
    if (!TIFFRGBAImageGet(&reader, raster.data(), width, height))
        return fail("its pixels do not decode");
    // With an alpha channel the raster is premultiplied, whichever kind the file has.
    const bool alpha = reader.alpha != 0;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* out = picture.row(y);
        const uint32_t* in = raster.data() + size_t{y} * width;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const uint32_t p = in[x];
            const uint32_t a = alpha ? TIFFGetA(p) : 255;
            const uint32_t rgb[3] = {TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)};
            // Undoes premultiplication with rounding. For a = 128 and a stored 64, the result is
            // (64*255 + 64) / 128 = 128. Fully transparent pixels become black.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<uint8_t>(
                    a == 255 ? rgb[c]
                    : a == 0 ? 0
                             : std::min<uint32_t>(255, (rgb[c] * 255 + a / 2) / a));
            out[3] = static_cast<uint8_t>(a);
        }
    }
    // Tags outside 1 to 8 count as upright.
    orientation = tag >= 1 && tag <= 8 ? tag : 1;
    return true;
}

} // namespace

// Tells callers that WebP, HEIF/AVIF and TIFF decode in this build.
bool libraryFormatsBuiltIn() {
    return true;
}

// The static is initialised once even when the call comes from several threads. Its value is kept
// only so that heif_init runs a single time.
void preparePictureLibraries() {
    // libheif loads its decoder plugins once, on the first call; made here,
    // before any worker thread starts.
    static const bool ready = heif_init(nullptr).code == heif_error_Ok;
    (void)ready;
}

// Sends each library format to its decoder. orientation is preset to 1, so HEIF/AVIF, which come
// out already turned, and every failure report upright.
bool decodeLibraryFormat(PictureFormat format, const uint8_t* data, size_t size,
                         RgbaPicture& picture, int& orientation, PictureError& error) {
    orientation = 1;
    switch (format) {
    case PictureFormat::WebP:
        return decodeWebP(data, size, picture, orientation, error);
    case PictureFormat::Heif:
    case PictureFormat::Avif:
        return decodeHeif(format, data, size, picture, error);
    case PictureFormat::Tiff:
        return decodeTiff(data, size, picture, orientation, error);
    default:
        error = std::string("no library decoder for ") + pictureFormatName(format);
        return false;
    }
}

#else

// This build lacks the libraries: each decodeLibraryFormat call fails and names the Linux build.
bool libraryFormatsBuiltIn() {
    return false;
}

void preparePictureLibraries() {}

bool decodeLibraryFormat(PictureFormat format, const uint8_t*, size_t, RgbaPicture&,
                         int& orientation, PictureError& error) {
    orientation = 1;
    error = std::string(pictureFormatName(format)) + " pictures are converted only by the "
                                                     "Linux kestrel-pack";
    return false;
}

#endif
