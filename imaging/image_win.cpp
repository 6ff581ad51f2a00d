/*
 * Connects the image type to GDI. describe fills a BITMAPINFO header and colour table for an
 * image: bottom-up, BI_RGB, at the image's own bit depth, with all 256 entries for 8-bit images.
 * Each drawing function passes that description and the image's pixel buffer to StretchDIBits.
 * createImageFromBitmap reads a GDI bitmap into a new 24-bit image and replaces the target only
 * when every row has arrived.
 */
#include "imaging/image_win.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// BITMAPINFO with room for a full colour table.
struct DibInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// Rebuilds info from scratch for the image's current size and depth. Zeroing first leaves
// biSizeImage and the unused colour slots at 0, which BI_RGB allows.
void describe(const Image& image, DibInfo& info) {
    std::memset(&info, 0, sizeof info);
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = static_cast<LONG>(image.width());
    info.header.biHeight = static_cast<LONG>(image.height()); // bottom-up
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(image.bitsPerPixel());
    info.header.biCompression = BI_RGB;
    if (image.bitsPerPixel() == 8) {
        info.header.biClrUsed = 256;
        const ColorTable& table = image.colorTable();
        for (int i = 0; i < 256; ++i) {
            info.colors[i].rgbBlue = table[i].blue;
            info.colors[i].rgbGreen = table[i].green;
            info.colors[i].rgbRed = table[i].red;
            info.colors[i].rgbReserved = 0;
        }
    }
}

} // namespace

bool createImageFromBitmap(Image& image, HBITMAP bitmap, HPALETTE palette) {
    BITMAP bm;
    if (bitmap == nullptr || GetObject(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0) {
        return false;
    }
    Image copy;
    if (!copy.create(static_cast<uint32_t>(bm.bmWidth), static_cast<uint32_t>(bm.bmHeight), 24)) {
        return false;
    }
    DibInfo info;
    describe(copy, info);
    // The screen DC only supplies the palette context for GetDIBits, and it is released on every
    // path once obtained.
    HDC dc = GetDC(nullptr);
    if (dc == nullptr) {
        return false;
    }
    HPALETTE old = nullptr;
    if (palette != nullptr) {
        // Realizing the given palette lets GetDIBits map a palette-based bitmap's indices to their
        // colours. The previous palette is restored before release.
        old = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), copy.bits(),
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (old != nullptr) {
        SelectPalette(dc, old, FALSE);
    }
    ReleaseDC(nullptr, dc);
    // A partial copy counts as failure and leaves image as it was.
    if (lines != bm.bmHeight) {
        return false;
    }
    image = std::move(copy);
    return true;
}

bool drawImage(const Image& image, HDC dc, int x, int y, int width, int height) {
    if (!image.isValid() || dc == nullptr) {
        return false;
    }
    DibInfo info;
    describe(image, info);
    SetStretchBltMode(dc, COLORONCOLOR);
    int lines = StretchDIBits(dc, x, y, width, height, 0, 0, static_cast<int>(image.width()),
                              static_cast<int>(image.height()), image.bits(),
                              reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    // StretchDIBits returns GDI_ERROR on failure, otherwise the number of scan lines it copied.
    return lines != static_cast<int>(GDI_ERROR);
}

bool tileImage(const Image& image, HDC dc, const RECT& rect) {
    if (!image.isValid() || dc == nullptr) {
        return false;
    }
    DibInfo info;
    describe(image, info);
    const int w = static_cast<int>(image.width());
    const int h = static_cast<int>(image.height());
    // Example: a 10-pixel-wide image over a 25-wide rect is drawn in parts 10, 10 and 5 wide, at
    // left, left + 10 and left + 20.
    for (int y = rect.top; y < rect.bottom; y += h) {
        const int partH = std::min(h, static_cast<int>(rect.bottom - y));
        for (int x = rect.left; x < rect.right; x += w) {
            const int partW = std::min(w, static_cast<int>(rect.right - x));
            // A bottom-up DIB counts source rows from its bottom: the top
            // partH rows start at h - partH.
            StretchDIBits(dc, x, y, partW, partH, 0, h - partH, partW, partH, image.bits(),
                          reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
        }
    }
    return true;
}

HPALETTE createPaletteFromTable(const ColorTable& table) {
    // LOGPALETTE already holds one PALETTEENTRY, so 255 more make room for 256.
    std::vector<unsigned char> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
    LOGPALETTE* pal = reinterpret_cast<LOGPALETTE*>(block.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        pal->palPalEntry[i].peRed = table[i].red;
        pal->palPalEntry[i].peGreen = table[i].green;
        pal->palPalEntry[i].peBlue = table[i].blue;
        pal->palPalEntry[i].peFlags = 0;
    }
    return CreatePalette(pal);
}
