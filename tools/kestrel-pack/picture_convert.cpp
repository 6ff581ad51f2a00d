/*
 * Works out a picture's format from its first bytes, using the file name to recognise TIFF-based
 * camera RAW, and decides whether this build can read it. It then turns the picture into something
 * the engine can show. Upright engine formats that fit are kept byte for byte. A JP2 is cut down
 * to its bare code-stream when that alone gives the same picture. Everything else is decoded to
 * RGBA, turned upright, reduced to the fit box and stored again as PNG (RGBA or palette) or JPEG.
 * preparePicture works on a copy and replaces the caller's bytes only on success. The atomic
 * rareRawAllowed flag is set by allowRareRawFormats and read by isRawFileName and
 * rawHeaderAllowed.
 */
#include "tools/kestrel-pack/picture_convert.h"

#include "imaging/decoders.h"
#include "imaging/fit_rect.h"
#include "imaging/image.h"
#include "imaging/orient.h"
#include "tools/kestrel-pack/picture_pixels.h"

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Quality handed to encodeJpeg whenever a converted picture has neither transparency nor few
// enough colours for a palette.
constexpr int kJpegQuality = 92;

// The caller must make sure four bytes exist; for example 00 00 00 18 gives 24.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Compares exactly four bytes, so the code's terminating NUL is never read from data and a code
// may itself contain a NUL byte.
bool fourCc(const uint8_t* p, const char* code) {
    return std::memcmp(p, code, 4) == 0;
}

// HEIF and AVIF are ISO media files: an "ftyp" box whose brands say which.
PictureFormat sniffIsoMedia(const uint8_t* data, size_t size) {
    // Sixteen bytes cover the box length at 0, the type at 4, the major brand at 8 and the word at
    // 12.
    if (size < 16 || !fourCc(data + 4, "ftyp"))
        return PictureFormat::Unknown;
    // Clamping to size keeps the brand scan inside the buffer; a declared length below 12 leaves
    // nothing to scan, so the result is Unknown.
    const size_t boxSize = std::min<size_t>(bigEndian32(data), size);
    static const char* const kAvif[] = {"avif", "avis"};
    static const char* const kHeif[] = {"heic", "heix", "heim", "heis",
                                        "hevc", "hevx", "mif1", "msf1"};
    // The step skips the word at 12: with boxSize 24 the brands read are at 8, 16 and 20.
    auto anyBrand = [&](const auto& brands) {
        // The major brand at 8, the compatible brands from 16 on.
        for (size_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4)
            for (const char* brand : brands)
                if (fourCc(data + at, brand))
                    return true;
        return false;
    };
    // AVIF is tested first because an AVIF file may also list a brand from kHeif such as mif1,
    // which would otherwise make it HEIF.
    if (anyBrand(kAvif))
        return PictureFormat::Avif;
    if (anyBrand(kHeif))
        return PictureFormat::Heif;
    return PictureFormat::Unknown;
}

// --- Camera RAW -------------------------------------------------------------

// The extensions of the RAW formats LibRaw reads; the rare ones only while
// allowed.
const std::string kRawExtensions[] = {"3fr", "ari", "arw", "cap", "cr2", "cr3", "crw", "dcr",
                                      "dcs", "dng", "drf", "eip", "erf", "fff", "iiq", "k25",
                                      "kdc", "mef", "mos", "mrw", "nef", "nrw", "orf", "pef",
                                      "r3d", "raf", "rw2", "rwl", "rwz", "sr2", "srf", "srw"};
// isRawFileName accepts these only while rareRawFormatsAllowed is true.
const std::string kRareRawExtensions[] = {"bay", "mdc", "ptx", "pxn", "raw", "x3f"};

// Atomic, so allowRareRawFormats and the readers do not race when called from different threads.
std::atomic<bool> rareRawAllowed{false};

// TIFF tag looked up in the first directory; it tells a DNG apart from a plain TIFF.
constexpr uint16_t kDngVersionTag = 0xC612;

// RAW formats that their first bytes tell: Canon CR2 (a TIFF marked "CR") and
// CR3 (ISO media, brand "crx "), Olympus ORF, Panasonic RW2, Fujifilm RAF,
// Minolta MRW, Sigma X3F, and DNG (a TIFF with a DNG version tag).
bool sniffRaw(const uint8_t* data, size_t size) {
    // Sixteen bytes cover the longest test, the 15-byte Fujifilm signature, and the brand at 8 to
    // 12.
    if (size < 16)
        return false;
    // A little-endian TIFF header followed by "CR" at bytes 8 and 9 marks a CR2.
    if (std::memcmp(data, "II*\0", 4) == 0 && data[8] == 'C' && data[9] == 'R')
        return true;
    if (std::memcmp(data, "IIRO", 4) == 0 || std::memcmp(data, "IIRS", 4) == 0 ||
        std::memcmp(data, "MMOR", 4) == 0 || std::memcmp(data, "IIU\0", 4) == 0 ||
        std::memcmp(data, "\0MRM", 4) == 0 || std::memcmp(data, "FOVb", 4) == 0)
        return true;
    if (std::memcmp(data, "FUJIFILMCCD-RAW", 15) == 0)
        return true;
    if (fourCc(data + 4, "ftyp") && fourCc(data + 8, "crx "))
        return true;
    // Other TIFF-based RAW files, such as NEF, pass here only through their file name in
    // sniffPictureFile.
    const bool tiff = std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0;
    return tiff && tiffFirstDirectoryHas(data, size, kDngVersionTag);
}

// --- JP2 --------------------------------------------------------------------

struct Jp2Box {
    // Four type characters plus a NUL.
    char type[5] = {};
    // Offset just past the 8- or 16-byte header.
    size_t contentStart = 0;
    size_t contentSize = 0;
    // Offset one past the box, where the next sibling box starts.
    size_t end = 0;
};

// The box at pos of data[0, limit); false when its length does not fit.
bool readJp2Box(const uint8_t* data, size_t limit, size_t pos, Jp2Box& box) {
    // pos > limit is tested first so that limit - pos cannot wrap around.
    if (pos > limit || limit - pos < 8)
        return false;
    uint64_t length = bigEndian32(data + pos);
    size_t header = 8;
    // A length of 1 means a 64-bit length follows the type, making the header 16 bytes.
    if (length == 1) {
        if (limit - pos < 16)
            return false;
        length = (uint64_t{bigEndian32(data + pos + 8)} << 32) | bigEndian32(data + pos + 12);
        header = 16;
    } else if (length == 0) {
        length = limit - pos; // to the end
    }
    // Rejects a length shorter than its own header and a box that runs past limit, so end never
    // exceeds limit and the size_t casts below lose nothing.
    if (length < header || length > limit - pos)
        return false;
    std::memcpy(box.type, data + pos + 4, 4);
    box.contentStart = pos + header;
    box.contentSize = static_cast<size_t>(length) - header;
    box.end = pos + static_cast<size_t>(length);
    return true;
}

// The code-stream of a JP2 file, when it alone gives the same picture: the
// colours are plain sRGB or grey, with no palette, channel mapping or channel
// definitions that only the file's header knows. False otherwise.
bool jp2CodeStream(const std::vector<uint8_t>& file, std::vector<uint8_t>& codeStream) {
    const uint8_t* data = file.data();
    bool colourOk = false, colourSeen = false, headerOnly = false, found = false;
    Jp2Box box;
    // The walk stops at the first box that does not fit; any jp2c box after it is never seen.
    for (size_t pos = 0; readJp2Box(data, file.size(), pos, box); pos = box.end) {
        if (fourCc(reinterpret_cast<const uint8_t*>(box.type), "jp2h")) {
            Jp2Box child;
            // Children are read only up to the parent's end, so a child cannot reach past its jp2h
            // box.
            for (size_t at = box.contentStart; readJp2Box(data, box.end, at, child);
                 at = child.end) {
                const auto* type = reinterpret_cast<const uint8_t*>(child.type);
                // Any palette, component mapping or channel definition box rules out the bare
                // code-stream, whatever the colour space.
                if (fourCc(type, "pclr") || fourCc(type, "cmap") || fourCc(type, "cdef"))
                    headerOnly = true;
                // Only the first colr box decides the colour space.
                if (fourCc(type, "colr") && !colourSeen) {
                    colourSeen = true;
                    const uint8_t* c = data + child.contentStart;
                    // Method 1 carries an enumerated colour space in the four bytes after the
                    // method, precedence and approximation bytes; for example method 1 with value
                    // 16 sets colourOk.
                    if (child.contentSize >= 7 && c[0] == 1) {
                        const uint32_t space = bigEndian32(c + 3);
                        colourOk = space == 16 || space == 17; // sRGB, greyscale
                    }
                }
            }
        } else if (fourCc(reinterpret_cast<const uint8_t*>(box.type), "jp2c") && !found) {
            static const uint8_t kStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
            // A jp2c box not opening with these marker bytes fails the whole extraction.
            if (box.contentSize < 4 || std::memcmp(data + box.contentStart, kStart, 4) != 0)
                return false;
            // Copies the content without the box header, up to the box's end.
            codeStream.assign(file.begin() + static_cast<std::ptrdiff_t>(box.contentStart),
                              file.begin() + static_cast<std::ptrdiff_t>(box.end));
            found = true;
        }
        // A box ending exactly at the file's end is the last one; the next readJp2Box would fail
        // anyway because fewer than 8 bytes remain.
        if (box.end == file.size())
            break;
    }
    // A file without a colr box leaves colourOk false and is refused.
    return found && colourOk && !headerOnly;
}

// --- Pixels -----------------------------------------------------------------

bool fromImage(const Image& image, RgbaPicture& picture, PictureError& error) {
    if (!picture.allocate(image.width(), image.height(), error))
        return false;
    const bool palette = image.bitsPerPixel() == 8;
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = image.row(y);
        uint8_t* out = picture.row(y);
        for (uint32_t x = 0; x < picture.width; ++x, out += 4) {
            if (palette) {
                const RgbQuad& q = image.colorTable()[in[x]];
                out[0] = q.red;
                out[1] = q.green;
                out[2] = q.blue;
            } else {
                out[0] = in[3 * x + 2];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x];
            }
            out[3] = 255;
        }
    }
    return true;
}

// PNG through libpng itself, so that transparency survives a reduction.
bool decodePng(const std::vector<uint8_t>& data, RgbaPicture& picture, PictureError& error) {
    // The simplified libpng interface needs a zeroed png_image with its version set before
    // reading.
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
        error = std::string("damaged PNG picture (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    // libpng converts any PNG to 8-bit RGBA on reading, the same layout as RgbaPicture.
    png.format = PNG_FORMAT_RGBA;
    if (!picture.allocate(png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    if (!png_image_finish_read(&png, nullptr, picture.pixels.data(),
                               static_cast<png_int_32>(picture.width * 4), nullptr)) {
        error = std::string("damaged PNG picture (") + png.message + ")";
        png_image_free(&png);
        return false;
    }
    return true;
}

// Turns the stored picture so that it shows as the EXIF orientation says:
// 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 to be turned a
// quarter clockwise, 7 transversed, 8 to be turned a quarter anticlockwise.
bool applyOrientation(RgbaPicture& picture, int orientation, PictureError& error) {
    // Orientation 1 and any value outside 2 to 8 leave the picture as it is and report success.
    if (orientation < 2 || orientation > 8)
        return true;
    const uint32_t w = picture.width, h = picture.height;
    // For an orientation that swaps sides, a 4000 x 3000 picture becomes 3000 x 4000.
    const bool turned = orientationSwapsSides(orientation);
    RgbaPicture out;
    if (!out.allocate(turned ? h : w, turned ? w : h, error))
        return false;
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* to = out.row(y);
        for (uint32_t x = 0; x < out.width; ++x, to += 4) {
            uint32_t sx = 0, sy = 0;
            // orientedSource maps each output pixel back to its source pixel, so every output
            // pixel is written exactly once.
            orientedSource(orientation, x, y, w, h, sx, sy);
            std::memcpy(to, picture.row(sy) + size_t{sx} * 4, 4);
        }
    }
    // The picture is replaced only after the full copy, so a failed allocation leaves it
    // untouched.
    picture = std::move(out);
    return true;
}

bool hasTransparency(const RgbaPicture& picture) {
    // Alpha is every fourth byte from index 3; an empty picture counts as opaque.
    for (size_t i = 3; i < picture.pixels.size(); i += 4)
        if (picture.pixels[i] != 255)
            return true;
    return false;
}

// Reduces to width x height with the imaging library's area averaging. The
// colours are scaled premultiplied (as the engine composes them onto black),
// the alpha channel beside them.
bool reducePicture(RgbaPicture& picture, uint32_t width, uint32_t height, PictureError& error) {
    // The coverage image is made only when some pixel is not opaque, which saves a second
    // full-size image for opaque pictures.
    const bool alpha = hasTransparency(picture);
    Image colour, coverage;
    if (!colour.create(picture.width, picture.height, 24) ||
        (alpha && !coverage.create(picture.width, picture.height, 24))) {
        error = tooLarge("not enough memory to reduce it");
        return false;
    }
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.row(y);
        uint8_t* c = colour.row(y);
        uint8_t* a = alpha ? coverage.row(y) : nullptr;
        for (uint32_t x = 0; x < picture.width; ++x, in += 4, c += 3) {
            const uint32_t al = in[3];
            for (int k = 0; k < 3; ++k)
                c[2 - k] = static_cast<uint8_t>((in[k] * al + 127) / 255);
            if (a != nullptr)
                a[3 * x] = a[3 * x + 1] = a[3 * x + 2] = static_cast<uint8_t>(al);
        }
    }
    if (!colour.resample(width, height, ResampleMode::Interpolate) ||
        (alpha && !coverage.resample(width, height, ResampleMode::Interpolate))) {
        error = tooLarge("cannot be reduced (not enough memory)");
        return false;
    }
    // The source pixels now live in colour and coverage, so picture can be reallocated at the
    // reduced size.
    if (!picture.allocate(width, height, error))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* c = colour.row(y);
        const uint8_t* a = alpha ? coverage.row(y) : nullptr;
        uint8_t* out = picture.row(y);
        for (uint32_t x = 0; x < width; ++x, c += 3, out += 4) {
            // Without an alpha image every pixel is opaque and its colours are copied as they are.
            const uint32_t al = a != nullptr ? a[3 * x] : 255;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(
                    al == 255 ? c[2 - k]
                    : al == 0 ? 0
                              : std::min<uint32_t>(255, (c[2 - k] * 255u + al / 2) / al));
            out[3] = static_cast<uint8_t>(al);
        }
    }
    return true;
}

// The distinct colours of an opaque picture, when there are at most 256.
class ColourSet {
public:
    // False as soon as a 257th colour turns up.
    bool collect(const RgbaPicture& picture) {
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            if (indexOf(rgb(&picture.pixels[i]), true) < 0)
                return false;
        return true;
    }
    // Open addressing with linear probing: with at most 256 keys in 1024 slots the table is never
    // more than a quarter full, so the search always reaches a free slot. With add false an
    // unknown colour gives -1.
    int indexOf(uint32_t colour, bool add) {
        // The product wraps modulo 2^32 in uint32_t arithmetic before the slot is taken.
        size_t slot = (colour * 2654435761u) % kSlots;
        while (used_[slot]) {
            if (keys_[slot] == colour)
                return values_[slot];
            slot = (slot + 1) % kSlots;
        }
        // Refuses a 257th colour, which is what makes collect stop.
        if (!add || colours_.size() == 256)
            return -1;
        used_[slot] = true;
        keys_[slot] = colour;
        values_[slot] = static_cast<int>(colours_.size());
        colours_.push_back(colour);
        return values_[slot];
    }
    const std::vector<uint32_t>& colours() const { return colours_; }
    // Packs red, green and blue into 24 bits; 0x12, 0x34, 0x56 gives 0x123456.
    static uint32_t rgb(const uint8_t* p) {
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }

private:
    static constexpr size_t kSlots = 1024;
    // The three fixed arrays take about 9 KB, which is why encodePicture places the set on the
    // heap.
    bool used_[kSlots] = {};
    uint32_t keys_[kSlots] = {};
    int values_[kSlots] = {};
    std::vector<uint32_t> colours_;
};

bool writePng(png_image& png, const void* pixels, png_int_32 stride, const void* colourMap,
              std::vector<uint8_t>& out, PictureError& error) {
    // The first call, without a buffer, only asks libpng for the size; the second writes into a
    // buffer of that size, and the result is then cut to the size actually written.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, stride, colourMap) ||
        size == 0) {
        error = std::string("cannot be stored as PNG (") + png.message + ")";
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, pixels, stride, colourMap)) {
        error = std::string("cannot be stored as PNG (") + png.message + ")";
        return false;
    }
    bytes.resize(size);
    // out is replaced only on success.
    out = std::move(bytes);
    return true;
}

// PNG for transparency or few colours (with a palette), JPEG for photos.
bool encodePicture(const RgbaPicture& picture, std::vector<uint8_t>& out, PictureError& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = picture.width;
    png.height = picture.height;
    // Any pixel that is not opaque keeps the full RGBA layout.
    if (hasTransparency(picture)) {
        png.format = PNG_FORMAT_RGBA;
        return writePng(png, picture.pixels.data(), static_cast<png_int_32>(picture.width * 4),
                        nullptr, out, error);
    }
    auto colours = std::make_unique<ColourSet>();
    // Up to 256 colours become a palette PNG with one index byte per pixel, so the row stride is
    // the width.
    if (colours->collect(picture)) {
        std::vector<uint8_t> indices(size_t{picture.width} * picture.height);
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = static_cast<uint8_t>(
                colours->indexOf(ColourSet::rgb(&picture.pixels[i * 4]), false));
        std::vector<uint8_t> map;
        // Palette entries are red, green, blue triples in index order.
        for (uint32_t c : colours->colours())
            map.insert(map.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c)});
        png.format = PNG_FORMAT_RGB_COLORMAP;
        png.colormap_entries = static_cast<png_uint_32>(colours->colours().size());
        return writePng(png, indices.data(), static_cast<png_int_32>(picture.width), map.data(),
                        out, error);
    }
    // A photo with more colours is turned back into blue, green, red rows for the JPEG encoder.
    Image image;
    if (!image.create(picture.width, picture.height, 24)) {
        error = tooLarge("not enough memory to store it as JPEG");
        return false;
    }
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint8_t* in = picture.row(y);
        uint8_t* bgr = image.row(y);
        for (uint32_t x = 0; x < picture.width; ++x, in += 4, bgr += 3) {
            bgr[0] = in[2];
            bgr[1] = in[1];
            bgr[2] = in[0];
        }
    }
    if (!encodeJpeg(image, kJpegQuality, out)) {
        error = "cannot be stored as JPEG";
        return false;
    }
    return true;
}

// An inactive box fits any size.
bool fits(uint32_t width, uint32_t height, const FitBox& fit) {
    return !fit.active() || (width <= fit.width && height <= fit.height);
}

// Turns a decoded picture upright, reduces it to fit and stores it again.
bool finish(RgbaPicture& picture, int orientation, const FitBox& fit, std::vector<uint8_t>& data,
            PictureError& error, PictureChange& change) {
    if (!applyOrientation(picture, orientation, error))
        return false;
    if (!fits(picture.width, picture.height, fit)) {
        // A side that fitRect gives as zero is raised to 1, because allocate rejects a zero side.
        const ImageSize size = fitRect(picture.width, picture.height, fit.width, fit.height);
        if (!reducePicture(picture, std::max<uint32_t>(size.width, 1),
                           std::max<uint32_t>(size.height, 1), error))
            return false;
    }
    // Into a new buffer: data still has the capacity of the whole file read,
    // which a reused vector would keep for as long as the store is built.
    std::vector<uint8_t> encoded;
    if (!encodePicture(picture, encoded, error))
        return false;
    data = std::move(encoded);
    // Reported as Converted even when only the encoding changed.
    change = PictureChange::Converted;
    return true;
}

// A picture of a format other than RAW, to be shown turned by orientation.
bool prepareDecoded(std::vector<uint8_t>& data, PictureFormat format, int orientation,
                    const FitBox& fit, PictureError& error, PictureChange& change) {
    const bool engineFormat = engineShowsFormat(format);
    // Only without a fit box, because the code-stream is kept at full size; when unwrapping fails
    // the JP2 is decoded like any other picture.
    if (format == PictureFormat::Jp2 && !fit.active()) {
        std::vector<uint8_t> codeStream;
        if (jp2CodeStream(data, codeStream)) {
            data = std::move(codeStream);
            change = PictureChange::CodeStream;
            return true;
        }
    }
    // Nothing to do: the engine shows this format upright and unreduced, and change keeps the
    // value the caller gave it.
    if (engineFormat && orientation == 1 && !fit.active())
        return true;

    RgbaPicture picture;
    if (format == PictureFormat::Png) {
        if (!decodePng(data, picture, error))
            return false;
        // A PNG is decoded before this test, because its size is known only then.
        if (orientation == 1 && fits(picture.width, picture.height, fit))
            return true;
    } else if (engineFormat || format == PictureFormat::Jp2) {
        // A large JPEG may decode at a reduced scale, never below the fitted size.
        DecodeHint hint{};
        if (fit.active())
            hint = orientationSwapsSides(orientation) ? DecodeHint{fit.height, fit.width}
                                                      : DecodeHint{fit.width, fit.height};
        Image image;
        if (!image.decode(data.data(), data.size(), kFormatAny, hint)) {
            error = std::string("damaged ") + pictureFormatName(format) +
                    " picture (it does not decode)";
            return false;
        }
        // Uses the source size, not the possibly reduced decoded size, to decide whether the
        // original bytes can be kept.
        if (engineFormat && orientation == 1 &&
            fits(image.sourceWidth(), image.sourceHeight(), fit))
            return true;
        if (!fromImage(image, picture, error))
            return false;
    } else {
        // Formats decoded by decodeLibraryFormat report their own orientation, which replaces the
        // one given.
        int ownOrientation = 1;
        if (!decodeLibraryFormat(format, data.data(), data.size(), picture, ownOrientation, error))
            return false;
        orientation = ownOrientation;
    }
    return finish(picture, orientation, fit, data, error, change);
}

bool prepare(std::vector<uint8_t>& data, const FitBox& fit, PictureError& error,
             PictureChange& change, PictureFormat format) {
    // Only JPEG has its EXIF orientation read here; the other formats start upright.
    if (format != PictureFormat::Raw)
        return prepareDecoded(
            data, format,
            format == PictureFormat::Jpeg ? jpegExifOrientation(data.data(), data.size()) : 1, fit,
            error, change);
    std::vector<uint8_t> preview;
    RgbaPicture picture;
    int orientation = 1;
    // The first call passes false; when it returns an embedded preview, that preview is tried
    // before any pixels are used.
    if (!decodeRaw(data.data(), data.size(), fit, false, preview, picture, orientation, error))
        return false;
    if (!preview.empty()) {
        // The camera's own JPEG, turned as the RAW says (previews are stored
        // the way the sensor lies).
        PictureError previewError;
        // The preview's error is dropped; if the preview cannot be prepared, decodeRaw runs again
        // with true and its pixels are used.
        if (prepareDecoded(preview, PictureFormat::Jpeg, orientation, fit, previewError, change)) {
            data = std::move(preview);
            // Set to Converted because data no longer holds the RAW file, even if prepareDecoded
            // kept the preview unchanged.
            change = PictureChange::Converted;
            return true;
        }
        preview.clear();
        if (!decodeRaw(data.data(), data.size(), fit, true, preview, picture, orientation, error))
            return false;
    }
    // Orientation 1: the RAW pixels are not turned here; the orientation from decodeRaw is applied
    // only to the preview.
    return finish(picture, 1, fit, data, error, change);
}

} // namespace

bool RgbaPicture::allocate(uint32_t w, uint32_t h, PictureError& error) {
    // Sizes are checked before any memory is taken.
    if (w == 0 || h == 0 || !imageSizeAllowed(w, h)) {
        error = tooLarge("is " + std::to_string(w) + " x " + std::to_string(h) +
                         " pixels, larger than kestrel-pack converts");
        return false;
    }
    try {
        // The product is formed in size_t, so 20000 x 20000 x 4 = 1,600,000,000 bytes does not
        // wrap in 32 bits.
        pixels.assign(size_t{w} * h * 4, 0);
    } catch (const std::bad_alloc&) {
        error = tooLarge("not enough memory to convert it");
        return false;
    }
    // Width and height change only on success, so a failure leaves the earlier size matching the
    // earlier pixels.
    width = w;
    height = h;
    return true;
}

PictureFormat sniffPictureFormat(const uint8_t* data, size_t size) {
    // The fixed 12-byte signature that opens a JP2 file, tested before detectImageFormat so that
    // JP2 gets its own format.
    static const uint8_t kJp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    if (data == nullptr)
        return PictureFormat::Unknown;
    if (size >= 12 && std::memcmp(data, kJp2, 12) == 0)
        return PictureFormat::Jp2;
    switch (detectImageFormat(data, size)) {
    case kFormatBmp:
        return PictureFormat::Bmp;
    case kFormatGif:
        return PictureFormat::Gif;
    case kFormatJpeg:
        return PictureFormat::Jpeg;
    case kFormatPng:
        return PictureFormat::Png;
    case kFormatJ2k:
        return PictureFormat::J2k;
    default:
        break;
    }
    // A RIFF container whose form type at offset 8 is WEBP.
    if (size >= 12 && fourCc(data, "RIFF") && fourCc(data + 8, "WEBP"))
        return PictureFormat::WebP;
    // RAW is tested before plain TIFF, because CR2, ORF, RW2 and DNG also begin with TIFF-like
    // headers.
    if (sniffRaw(data, size))
        return PictureFormat::Raw;
    // 42 marks classic TIFF and 43 BigTIFF, in either byte order.
    if (size >= 8 &&
        ((data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0) ||
         (data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43))))
        return PictureFormat::Tiff;
    return sniffIsoMedia(data, size);
}

bool isRawFileName(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    // size - dot counts the dot, so ".nef" gives 4 and is kept, while an extension of five or more
    // characters is refused; a trailing dot leaves an empty extension that matches nothing.
    if (dot == std::string::npos || fileName.size() - dot > 5)
        return false;
    std::string extension = fileName.substr(dot + 1);
    // Lowercases ASCII letters only, so "NEF" matches "nef".
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (rareRawFormatsAllowed() &&
        std::find(std::begin(kRareRawExtensions), std::end(kRareRawExtensions), extension) !=
            std::end(kRareRawExtensions))
        return true;
    return std::find(std::begin(kRawExtensions), std::end(kRawExtensions), extension) !=
           std::end(kRawExtensions);
}

void allowRareRawFormats(bool allow) {
    rareRawAllowed = allow;
}

bool rareRawFormatsAllowed() {
    return rareRawAllowed;
}

bool rawHeaderAllowed(const uint8_t* data, size_t size, std::string* why) {
    // While rare formats are allowed, every header passes.
    if (rareRawFormatsAllowed())
        return true;
    if (size >= 4 && std::memcmp(data, "FOVb", 4) == 0) {
        if (why != nullptr)
            *why = "a Sigma X3F file, a rare camera RAW format that kestrel-pack leaves out "
                   "(--allow-rare-raw takes it)";
        return false;
    }
    // TIFF-based formats (NEF, CR2, DNG, ARW, ORF, RW2, IIQ, ...) and Canon
    // CRW begin "II" or "MM"; then Minolta MRW, Fujifilm RAF, Canon CR3 and
    // ARRIRAW.
    const bool known =
        size >= 16 &&
        (std::memcmp(data, "II", 2) == 0 || std::memcmp(data, "MM", 2) == 0 ||
         std::memcmp(data, "\0MRM", 4) == 0 || std::memcmp(data, "FUJIFILM", 8) == 0 ||
         (fourCc(data + 4, "ftyp") && fourCc(data + 8, "crx ")) ||
         std::memcmp(data, "ARRI", 4) == 0);
    if (!known && why != nullptr)
        *why = "a camera RAW file without the header of a common RAW format (one told by its "
               "size alone, or a rare format): kestrel-pack leaves it out (--allow-rare-raw "
               "takes it)";
    return known;
}

PictureFormat sniffPictureFile(const uint8_t* data, size_t size, const std::string& fileName) {
    const PictureFormat format = sniffPictureFormat(data, size);
    // NEF, ARW, PEF and others are TIFF files whose first bytes say no more.
    if ((format == PictureFormat::Tiff || format == PictureFormat::Unknown) && size > 0 &&
        isRawFileName(fileName))
        return PictureFormat::Raw;
    return format;
}

std::string pictureDateTaken(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 8)
        return {};
    // A JPEG start-of-image marker sends the search through the JPEG's EXIF; any other file is
    // read as TIFF-structured EXIF.
    if (data[0] == 0xFF && data[1] == 0xD8)
        return jpegExifDateTaken(data, size);
    return exifDateTaken(data, size);
}

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return "BMP";
    case PictureFormat::Gif:
        return "GIF";
    case PictureFormat::Jpeg:
        return "JPEG";
    case PictureFormat::Png:
        return "PNG";
    case PictureFormat::J2k:
        return "JPEG 2000 code-stream";
    case PictureFormat::Jp2:
        return "JPEG 2000 (JP2)";
    case PictureFormat::WebP:
        return "WebP";
    case PictureFormat::Heif:
        return "HEIF";
    case PictureFormat::Avif:
        return "AVIF";
    case PictureFormat::Tiff:
        return "TIFF";
    case PictureFormat::Raw:
        return "camera RAW";
    // Unknown and any value outside the enumeration give "unknown".
    case PictureFormat::Unknown:
        break;
    }
    return "unknown";
}

// The formats the engine shows as they are; any other format must be converted first, JP2 at least
// by unwrapping its code-stream.
bool engineShowsFormat(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
    case PictureFormat::Gif:
    case PictureFormat::Jpeg:
    case PictureFormat::Png:
    case PictureFormat::J2k:
        return true;
    default:
        return false;
    }
}

const char* packerFormatList() {
    // The list depends on which decoders are built in.
    if (rawFormatsBuiltIn())
        return libraryFormatsBuiltIn()
                   ? "BMP, GIF, JPEG, PNG, JPEG 2000, WebP, HEIF, AVIF, TIFF or camera RAW"
                   : "BMP, GIF, JPEG, PNG, JPEG 2000 or camera RAW";
    return libraryFormatsBuiltIn() ? "BMP, GIF, JPEG, PNG, JPEG 2000, WebP, HEIF, AVIF or TIFF"
                                   : "BMP, GIF, JPEG, PNG or JPEG 2000";
}

bool packerReadsFormat(PictureFormat format, std::string* why) {
    if (format == PictureFormat::Unknown) {
        if (why != nullptr)
            *why = std::string("not a ") + packerFormatList() + " picture";
        return false;
    }
    if (format == PictureFormat::Raw) {
        if (rawFormatsBuiltIn())
            return true;
        if (why != nullptr)
            *why = "a camera RAW file (RAW files need the Linux build of kestrel-pack; or "
                   "use the camera's JPEG)";
        return false;
    }
    // Engine formats and JP2 are read in every build; WebP, HEIF, AVIF and TIFF only where library
    // decoders are built in.
    if (engineShowsFormat(format) || format == PictureFormat::Jp2 || libraryFormatsBuiltIn())
        return true;
    if (why != nullptr)
        *why = std::string("a ") + pictureFormatName(format) +
               " picture, which only the Linux kestrel-pack converts (this one takes " +
               packerFormatList() + "; convert it to JPEG or PNG first)";
    return false;
}

bool parseFitBox(const std::string& text, FitBox& box) {
    // Accepts "WxH" with 1 to 5 digits on each side and x or X between; "1920x1080" gives 1920 and
    // 1080. The digit limits keep stoul from throwing or overflowing, and box is left unchanged on
    // failure.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() ||
        text.find_first_not_of("0123456789", 0) != x ||
        text.find_first_not_of("0123456789", x + 1) != std::string::npos || x > 5 ||
        text.size() - x - 1 > 5)
        return false;
    const unsigned long width = std::stoul(text.substr(0, x));
    const unsigned long height = std::stoul(text.substr(x + 1));
    // Each side must be between 16 and kMaxImageSide, so "8x20" is refused.
    if (width < 16 || height < 16 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    box.width = static_cast<uint32_t>(width);
    box.height = static_cast<uint32_t>(height);
    return true;
}

bool preparePicture(std::vector<uint8_t>& data, const FitBox& fit, std::string& error,
                    PictureChange* change, PictureProblem* problem, const std::string& fileName) {
    PictureChange what = PictureChange::Kept;
    // Without a file name, only the bytes decide the format.
    const PictureFormat format = fileName.empty()
                                     ? sniffPictureFormat(data.data(), data.size())
                                     : sniffPictureFile(data.data(), data.size(), fileName);
    if (problem != nullptr)
        *problem = PictureProblem::None;
    std::string why;
    if (!packerReadsFormat(format, &why)) {
        error = why;
        if (problem != nullptr)
            *problem = format == PictureFormat::Unknown ? PictureProblem::NotPicture
                                                        : PictureProblem::NeedsLinux;
        return false;
    }
    // prepare works on a copy, so data keeps the original bytes on every failure.
    std::vector<uint8_t> work = data;
    PictureError fault;
    bool ok = false;
    // A bad_alloc from any step becomes an ordinary too-large error.
    try {
        ok = prepare(work, fit, fault, what, format);
    } catch (const std::bad_alloc&) {
        fault = tooLarge("not enough memory to convert it");
        ok = false;
    }
    if (!ok) {
        error = fault.text;
        if (problem != nullptr)
            *problem = fault.problem;
        return false;
    }
    data = std::move(work);
    // change is written only on success; it stays Kept when prepare leaves the bytes as they are.
    if (change != nullptr)
        *change = what;
    return true;
}
