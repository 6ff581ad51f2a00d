// PNG through libpng: every colour type and bit depth, interlaced or not.
// Palette images stay 8-bit, with a transparency chunk folded into the table
// (each entry composited onto black); everything else becomes 24-bit, 16-bit
// samples scaled to 8 and alpha composited onto black. Gamma is left as stored.
// libpng's fatal errors jump back here; its warnings are dropped.
#include "imaging/alloc_guard.h"
#include "imaging/decoders.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

struct Reader {
    const uint8_t* data;
    size_t remaining;
};

void readData(png_structp png, png_bytep out, size_t length) {
    Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > reader->remaining) {
        png_error(png, "read past end");
    }
    std::memcpy(out, reader->data, length);
    reader->data += length;
    reader->remaining -= length;
}

[[noreturn]] void errorFn(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void warningFn(png_structp, png_const_charp) {}

// Every chunk before the image data must lie inside the data: libpng would
// otherwise allocate what a forged length claims before finding the end.
// From the first IDAT on, a file cut short still decodes what it holds.
bool chunksBeforeImageDataFit(const uint8_t* data, size_t size) {
    size_t at = 8;
    while (size - at >= 8) {
        const uint8_t* p = data + at;
        uint64_t length =
            (uint64_t{p[0]} << 24) | (uint64_t{p[1]} << 16) | (uint64_t{p[2]} << 8) | p[3];
        if (std::memcmp(p + 4, "IDAT", 4) == 0) {
            return true;
        }
        if (length + 12 > size - at) {
            return false;
        }
        at += static_cast<size_t>(length) + 12;
    }
    return false; // no image data
}

uint8_t overBlack(uint32_t value, uint32_t alpha) {
    return static_cast<uint8_t>((value * alpha + 127) / 255);
}

} // namespace

bool decodePng(const uint8_t* data, size_t size, Image& image) {
    image.clear();
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0 || !chunksBeforeImageDataFit(data, size)) {
        return false;
    }
    // Everything with a destructor lives outside the jump's reach.
    std::vector<png_bytep> rows;
    std::vector<uint8_t> rgba;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warningFn);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{data, size};
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.clear();
        return false;
    }
    png_set_read_fn(png, &reader, readData);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    // Ancillary chunks (text, profiles) are not used; a forged length must
    // not make libpng allocate it.
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!imageSizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const bool palette = colorType == PNG_COLOR_TYPE_PALETTE;
    bool alpha = false;
    if (palette) {
        if (bitDepth < 8) {
            png_set_packing(png);
        }
    } else {
        png_set_expand(png); // low-depth grey to 8 bits, tRNS to alpha
        png_set_gray_to_rgb(png);
        png_set_scale_16(png);
        png_set_bgr(png);
        alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!image.create(width, height, palette ? 8 : 24)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (palette) {
        ColorTable table{};
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        png_bytep trans = nullptr;
        int transCount = 0;
        png_get_tRNS(png, info, &trans, &transCount, nullptr);
        for (int i = 0; i < count && i < 256; ++i) {
            uint32_t a = i < transCount ? trans[i] : 255;
            table[i] = {overBlack(entries[i].blue, a), overBlack(entries[i].green, a),
                        overBlack(entries[i].red, a), 0};
        }
        image.setColorTable(table);
    }
    // Four bytes a pixel first when there is alpha, then composited into the bitmap.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (!tryResize(rows, height) || (alpha && !tryResize(rgba, rowBytes * height))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.clear();
        return false;
    }
    if (alpha) {
        for (png_uint_32 y = 0; y < height; ++y) {
            rows[y] = rgba.data() + y * rowBytes;
        }
    } else {
        for (png_uint_32 y = 0; y < height; ++y) {
            rows[y] = image.row(y);
        }
    }
    png_read_image(png, rows.data());
    // The chunks after the image data are not needed; a file cut short after
    // its pixels still shows.
    png_destroy_read_struct(&png, &info, nullptr);
    if (alpha) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const uint8_t* s = rows[y];
            uint8_t* d = image.row(y);
            for (png_uint_32 x = 0; x < width; ++x, s += 4, d += 3) {
                d[0] = overBlack(s[0], s[3]);
                d[1] = overBlack(s[1], s[3]);
                d[2] = overBlack(s[2], s[3]);
            }
        }
    }
    return true;
}
