#pragma once
// Turning a decoded image upright by its EXIF orientation (1..8).
#include "imaging/image.h"

// Turns image as orientation says: 2 mirrored, 3 turned half round, 4
// flipped, 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned
// a quarter anticlockwise; 1 and values outside 1..8 change nothing. 8-bit
// images keep their colour table. False (image unchanged) for another depth or
// when memory for the turned copy is short.
bool orientImage(Image& image, int orientation);
