// Windows and OS/2 bitmap files: the core (12-byte) header and the info
// header with all its later extensions (V2..V5), 1/4/8/16/24/32 bits per
// pixel, uncompressed, bit fields, RLE4 and RLE8, bottom-up and top-down.
// Every read is checked against the data's end; a truncated or inconsistent
// file fails. Alpha channels of 32-bit bitmaps are ignored (most writers leave
// them zero).
#include "imaging/decoders.h"

#include <algorithm>
#include <bit>

namespace {

// The compression codes from the info header's compression field. Core headers have no such field
// and are read as kBiRgb, and any code not listed here fails the decode.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Little-endian reads. Callers check first that the bytes lie inside the data.
uint32_t le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One colour channel described by a bit mask.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0; // largest value after shifting

    // The shift is the mask's lowest set bit, and max is the mask moved down to bit 0: for 0x7C00,
    // shift is 10 and max is 31. A zero mask leaves max at 0, so extract gives 0 for that channel.
    explicit Channel(uint32_t m) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = m >> shift;
        }
    }
    uint8_t extract(uint32_t pixel) const {
        if (max == 0) {
            return 0;
        }
        // Scales 0..max to 0..255 with rounding: with max 31, a value of 31 gives (7905 + 15) / 31
        // = 255 and 16 gives (4080 + 15) / 31 = 132. The 64-bit product keeps a mask as wide as 32
        // bits from overflowing.
        uint64_t v = (pixel & mask) >> shift;
        return static_cast<uint8_t>((v * 255 + max / 2) / max);
    }
};

// Run-length decoding into an 8-bit image, rows counted from the bottom as
// the file stores them. Pixels beyond the image are dropped.
bool decodeRle(const uint8_t* p, const uint8_t* end, bool four, Image& image) {
    uint32_t x = 0;
    uint32_t y = 0;
    const uint32_t w = image.width();
    const uint32_t h = image.height();
    // Every pixel advances x, whether it is drawn or dropped, so a run past the right edge never
    // wraps onto the next row.
    auto put = [&](uint8_t index) {
        if (x < w && y < h) {
            image.bits()[y * image.stride() + x] = index;
        }
        ++x;
    };
    // Each record is two bytes: a nonzero count repeats the value, and a zero count makes the
    // second byte an escape code.
    while (end - p >= 2) {
        uint8_t count = p[0];
        uint8_t value = p[1];
        p += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                // In RLE4 the value holds two pixels that alternate, high nibble first: count 5
                // with 0xAB draws A, B, A, B, A.
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (end - p < 2) {
                return false;
            }
            x += p[0];
            // The delta moves right and, as rows count from the bottom, up.
            y += p[1];
            p += 2;
        } else { // absolute run, padded to a 16-bit boundary
            // An absolute run of value pixels takes value bytes in RLE8 and half as many, rounded
            // up, in RLE4, then pads to even: RLE4 with value 5 reads 3 bytes and skips 4. Only
            // the unpadded bytes must be present, so missing padding at the very end of the data
            // is accepted.
            size_t bytes = four ? (value + 1u) / 2 : value;
            size_t padded = (bytes + 1) & ~size_t{1};
            if (static_cast<size_t>(end - p) < bytes) {
                return false;
            }
            for (uint32_t i = 0; i < value; ++i) {
                put(four ? ((i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4) : p[i]);
            }
            p += std::min(padded, static_cast<size_t>(end - p));
        }
        // Once past the last row nothing more can be drawn, so the rest of the data is left
        // unread.
        if (y >= h) {
            return true;
        }
    }
    // Data ended without an end-of-bitmap mark: keep what was drawn.
    return true;
}

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, Image& image) {
    image.clear();
    // 26 bytes hold the 14-byte file header plus the smallest info header, the 12-byte core one.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const uint32_t pixelOffset = le32(data + 10);
    const uint8_t* info = data + 14;
    const uint32_t headerSize = le32(info);
    // The whole info header must lie inside the data, which keeps every fixed-offset read from
    // info below in bounds.
    if (headerSize < 12 || headerSize > size - 14) {
        return false;
    }
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bpp = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    uint32_t masks[3] = {0, 0, 0};
    // Headers of 13 to 39 bytes fit neither layout and fail. Headers of 40 bytes and up are read
    // as the info header, whose extensions only add fields from offset 40 on.
    bool core = headerSize < 40;
    if (core) {
        if (headerSize != 12) {
            return false;
        }
        width = le16(info + 4);
        height = le16(info + 6);
        bpp = le16(info + 10);
    } else {
        // Width and height are signed here; a negative height marks a top-down bitmap.
        width = static_cast<int32_t>(le32(info + 4));
        height = static_cast<int32_t>(le32(info + 8));
        bpp = le16(info + 14);
        compression = le32(info + 16);
        colorsUsed = le32(info + 32);
    }
    size_t paletteStart = 14 + static_cast<size_t>(headerSize);
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        // Headers of 52 bytes or more carry the masks themselves at offset 40. A plain 40-byte
        // header has them after it, ahead of any palette.
        if (headerSize >= 52) {
            masks[0] = le32(info + 40);
            masks[1] = le32(info + 44);
            masks[2] = le32(info + 48);
        } else {
            // The masks follow a 40-byte header (a fourth for alpha).
            size_t maskBytes = compression == kBiAlphaBitfields ? 16 : 12;
            if (size < paletteStart + maskBytes) {
                return false;
            }
            masks[0] = le32(data + paletteStart);
            masks[1] = le32(data + paletteStart + 4);
            masks[2] = le32(data + paletteStart + 8);
            paletteStart += maskBytes;
        }
        if (bpp != 16 && bpp != 32) {
            return false;
        }
    } else if (compression == kBiRle8) {
        if (bpp != 8) {
            return false;
        }
    } else if (compression == kBiRle4) {
        if (bpp != 4) {
            return false;
        }
    } else if (compression != kBiRgb) {
        return false;
    }
    // Uncompressed files reach this point with any bpp, so the allowed depths are checked once
    // here for every compression.
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        return false;
    }
    bool topDown = height < 0;
    if (topDown) {
        height = -height;
        // Run-length data is only read bottom-up, so a top-down RLE file fails.
        if (compression == kBiRle4 || compression == kBiRle8) {
            return false;
        }
    }
    if (width <= 0 || height <= 0 || !imageSizeAllowed(width, height)) {
        return false;
    }
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);

    ColorTable palette{};
    if (bpp <= 8) {
        // A colour count of zero means the full 2^bpp entries, and larger counts are cut to 256.
        // Core entries are 3 bytes and info entries 4, each in blue, green, red order. Indices
        // past the last entry read the zeroed rest of the table.
        uint32_t entries = colorsUsed == 0 ? (1u << bpp) : std::min(colorsUsed, 256u);
        size_t entrySize = core ? 3 : 4;
        if (paletteStart + entries * entrySize > size) {
            return false;
        }
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = data + paletteStart + i * entrySize;
            palette[i] = {e[0], e[1], e[2], 0};
        }
    }
    if (pixelOffset >= size) {
        return false;
    }
    const uint8_t* pixels = data + pixelOffset;
    const uint8_t* end = data + size;

    if (!image.create(w, h, bpp <= 8 ? 8 : 24)) {
        return false;
    }
    if (bpp <= 8) {
        image.setColorTable(palette);
    }
    if (compression == kBiRle4 || compression == kBiRle8) {
        if (!decodeRle(pixels, end, compression == kBiRle4, image)) {
            image.clear();
            return false;
        }
        return true;
    }

    const size_t fileStride = dibStride(w, bpp);
    // Comparing by division keeps fileStride * h from overflowing: 1,000 bytes left with a
    // 300-byte stride hold 3 rows, so a height of 4 fails.
    if (static_cast<size_t>(end - pixels) / fileStride < h) {
        image.clear();
        return false;
    }
    // 16-bit BI_RGB uses the fixed 5-5-5 layout. 32-bit BI_RGB is read by byte instead, so
    // useMasks is false only for that case.
    if (compression == kBiRgb && bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    const bool useMasks = bpp == 16 || compression != kBiRgb;
    for (uint32_t fileRow = 0; fileRow < h; ++fileRow) {
        const uint8_t* src = pixels + fileRow * fileStride;
        // A bottom-up file stores the bottom row first, so file row 0 goes to image row h - 1.
        uint8_t* dst = topDown ? image.row(fileRow) : image.row(h - 1 - fileRow);
        switch (bpp) {
        case 1:
        case 4:
            for (uint32_t x = 0; x < w; ++x) {
                // Pixels are packed from the high bit down: with 4 bits, x = 3 starts at bit 12,
                // shift is 8 - 4 - 4 = 0, and the low nibble of byte 1 is taken.
                uint32_t bit = x * bpp;
                uint32_t shift = 8 - bpp - (bit & 7);
                dst[x] = static_cast<uint8_t>((src[bit >> 3] >> shift) & ((1u << bpp) - 1));
            }
            break;
        case 8:
        case 24:
            // 8-bit indices and 24-bit pixels are copied byte for byte into the row.
            std::copy(src, src + static_cast<size_t>(w) * (bpp / 8), dst);
            break;
        default: // 16 and 32
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v = bpp == 16 ? le16(src + 2 * x) : le32(src + 4 * x);
                if (useMasks) {
                    dst[3 * x] = blue.extract(v);
                    dst[3 * x + 1] = green.extract(v);
                    dst[3 * x + 2] = red.extract(v);
                } else {
                    // Without masks the low three bytes are blue, green and red; the fourth byte
                    // is not read.
                    dst[3 * x] = static_cast<uint8_t>(v);
                    dst[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                    dst[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                }
            }
            break;
        }
    }
    return true;
}
