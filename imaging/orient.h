#pragma once
// Turning a decoded image upright by its EXIF orientation (1..8).
#include "imaging/image.h"

#include <cstdint>

// For the pixel (x, y) of the upright picture, where it lies in the stored
// picture of w x h pixels (orientation 2..8; anything else: where it is).
inline void orientedSource(int orientation, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                           uint32_t& sx, uint32_t& sy) {
    sx = x;
    sy = y;
    switch (orientation) {
    case 2:
        sx = w - 1 - x;
        break;
    case 3:
        sx = w - 1 - x;
        sy = h - 1 - y;
        break;
    case 4:
        sy = h - 1 - y;
        break;
    case 5:
        sx = y;
        sy = x;
        break;
    case 6:
        sx = y;
        sy = h - 1 - x;
        break;
    case 7:
        sx = w - 1 - y;
        sy = h - 1 - x;
        break;
    case 8:
        sx = w - 1 - y;
        sy = x;
        break;
    default:
        break;
    }
}

// Whether the EXIF orientation turns the picture a quarter (5..8): its width
// and height trade places when it is shown upright.
inline bool orientationSwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Turns image as orientation says: 2 mirrored, 3 turned half round, 4
// flipped, 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned
// a quarter anticlockwise; 1 and values outside 1..8 change nothing. 8-bit
// images keep their colour table. False (image unchanged) for another depth or
// when memory for the turned copy is short.
bool orientImage(Image& image, int orientation);
