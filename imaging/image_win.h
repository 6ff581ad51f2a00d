#pragma once
// The Win32 side of the image type: GDI bitmaps in, device contexts out.
#include <windows.h>

#include "imaging/image.h"

// Copies the pixels of a device-dependent bitmap (through palette when one is
// given) into image as 24 bits per pixel. False when the bitmap cannot be read.
bool createImageFromBitmap(Image& image, HBITMAP bitmap, HPALETTE palette);

// Draws the whole image stretched into (x, y, width, height) of dc.
bool drawImage(const Image& image, HDC dc, int x, int y, int width, int height);

// Lays copies of the image at its own size over rect from its top-left
// corner; the last row and column are cut at the rectangle's edges.
bool tileImage(const Image& image, HDC dc, const RECT& rect);

// A logical palette (version 0x300, flags 0) of the table's 256 colours; the
// caller deletes it.
HPALETTE createPaletteFromTable(const ColorTable& table);
