#pragma once
// Pictures in formats the engine's own decoders do not read (TIFF, WebP, HEIF,
// AVIF, camera RAW, ...), decoded by the system's imaging codecs where the
// system has one for the format.
#include <cstddef>
#include <cstdint>

#include "imaging/image.h"

// Decodes the first frame of the picture in data into image as 24 bits per
// pixel (alpha composited onto black, as the engine's decoders do). The
// calling thread needs no COM set-up of its own: this joins COM for the call
// when the thread has not. A picture larger than the hint's box is scaled as
// it is read to the largest size with its aspect ratio that fits the box (the
// size check against the image limits is made on the size in the file).
// hint.cancelled is asked between row bands. Returns
// false, with the image empty, when no codec reads the data, the picture is
// larger than the image limits, memory runs out or the decode is cancelled.
bool decodeWithSystemCodecs(const uint8_t* data, size_t size, Image& image, DecodeHint hint = {});
