// GIF through giflib: the first image of the file on its logical screen, as
// an 8-bit image with the frame's colour map. Transparent pixels, and any part
// of the screen the first frame does not cover, are black (the logical screen
// background colour is not used: most files leave it arbitrary).
#include "imaging/alloc_guard.h"
#include "imaging/decoders.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace {

// The unread rest of the data, advanced by readData as giflib pulls bytes.
struct Reader {
    const uint8_t* data;
    size_t remaining;
};

int readData(GifFileType* gif, GifByteType* out, int length) {
    Reader* reader = static_cast<Reader*>(gif->UserData);
    // Gives at most what remains, so a truncated file yields short reads instead of reads past the
    // end. A negative length reads nothing.
    size_t n = std::min(static_cast<size_t>(std::max(length, 0)), reader->remaining);
    std::memcpy(out, reader->data, n);
    reader->data += n;
    reader->remaining -= n;
    return static_cast<int>(n);
}

// Closes the giflib handle on every return path of decodeGif. A failed open leaves it null, and
// nothing is closed.
struct GifCloser {
    GifFileType* gif;
    ~GifCloser() {
        int error = 0;
        if (gif != nullptr) {
            DGifCloseFile(gif, &error);
        }
    }
};

// The palette index that shows black for the uncovered and transparent parts.
int blackIndex(const ColorMapObject* map, int transparent) {
    // With fewer than 256 colours, the first index past the map is unused and already zero in the
    // table: a 16-colour map gives index 16.
    if (map->ColorCount < 256) {
        return map->ColorCount; // an unused entry, black
    }
    // A full map reuses the transparent index, which readFrame also sets to black.
    if (transparent >= 0) {
        return transparent;
    }
    // Otherwise the entry with the smallest red + green + blue sum is chosen. readFrame then sets
    // that entry to black, so pixels of that colour show black too.
    int best = 0;
    int bestSum = 3 * 255 + 1;
    for (int i = 0; i < map->ColorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        int sum = c.Red + c.Green + c.Blue;
        if (sum < bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

bool readFrame(GifFileType* gif, int transparent, Image& image) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    // A frame without its own map uses the global one; with neither, the frame fails.
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->ColorCount <= 0 || map->ColorCount > 256 || desc.Width <= 0 ||
        desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) {
        return false;
    }
    // The canvas is the logical screen, widened to hold a frame that reaches past it. The 64-bit
    // sums keep Left + Width from overflowing int.
    const int64_t canvasW = std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width);
    const int64_t canvasH = std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height);
    if (!imageSizeAllowed(canvasW, canvasH) ||
        !image.create(static_cast<uint32_t>(canvasW), static_cast<uint32_t>(canvasH), 8)) {
        return false;
    }
    // Indices the map does not reach already show black, so a transparent index beyond the map is
    // dropped.
    if (transparent >= map->ColorCount) {
        transparent = -1;
    }
    ColorTable table{};
    for (int i = 0; i < map->ColorCount; ++i) {
        // Entries are stored blue, green, red, the same order as a bitmap's palette.
        table[i] = {map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    }
    const int black = blackIndex(map, transparent);
    if (transparent >= 0) {
        table[transparent] = {};
    }
    table[black] = {};
    image.setColorTable(table);
    // Filling with black is needed only when the frame leaves part of the canvas uncovered.
    const bool covered =
        desc.Left == 0 && desc.Top == 0 && desc.Width == canvasW && desc.Height == canvasH;
    if (!covered) {
        std::fill(image.bits(), image.bits() + image.stride() * image.height(),
                  static_cast<uint8_t>(black));
    }
    std::vector<GifPixelType> line;
    if (!tryResize(line, static_cast<size_t>(desc.Width))) {
        return false;
    }
    // Line y of the frame lands at canvas row Top + y, starting at column Left.
    auto readLine = [&](int y) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) {
            return false;
        }
        uint8_t* dst = image.row(static_cast<uint32_t>(desc.Top + y)) + desc.Left;
        for (int x = 0; x < desc.Width; ++x) {
            // Indices beyond the map show black, like transparent ones.
            int index = line[x];
            dst[x] = static_cast<uint8_t>(index == transparent || index >= map->ColorCount ? black
                                                                                           : index);
        }
        return true;
    };
    // Interlaced frames arrive in four passes: for a height of 10, rows 0 and 8, then 4, then 2
    // and 6, then 1, 3, 5, 7 and 9.
    if (desc.Interlace) {
        static const int kStart[4] = {0, 4, 2, 1};
        static const int kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int y = kStart[pass]; y < desc.Height; y += kStep[pass]) {
                if (!readLine(y)) {
                    return false;
                }
            }
        }
    } else {
        for (int y = 0; y < desc.Height; ++y) {
            if (!readLine(y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool decodeGif(const uint8_t* data, size_t size, Image& image) {
    image.clear();
    // The three-byte signature is checked before giflib is asked to open the data.
    if (size < 6 || std::memcmp(data, "GIF", 3) != 0) {
        return false;
    }
    Reader reader{data, size};
    int error = 0;
    GifCloser closer{DGifOpen(&reader, readData, &error)};
    GifFileType* gif = closer.gif;
    if (gif == nullptr) {
        return false;
    }
    // giflib reports no transparent colour as -1. The last graphic control extension before the
    // image decides which index is transparent.
    int transparent = -1;
    // Records until the first image; a file can hold at most this many
    // extensions before it, which bounds the work on a hostile one.
    for (int records = 0; records < 100000; ++records) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            return false;
        }
        // Only the first image is read; records after it are never parsed.
        if (type == IMAGE_DESC_RECORD_TYPE) {
            bool ok = readFrame(gif, transparent, image);
            if (!ok) {
                image.clear();
            }
            return ok;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                return false;
            }
            // block[0] is the sub-block's length, and a graphic control block needs 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                }
            }
            // Every sub-block must be drained before the next record can be read.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    return false;
                }
            }
        } else if (type == TERMINATE_RECORD_TYPE) {
            // A file that ends before any image has nothing to show, so the decode fails.
            return false;
        }
    }
    return false;
}
