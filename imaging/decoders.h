#pragma once
// The format decoders behind Image::decode. Each fills image (created through
// Image::create, so the size limits hold) or returns false with image empty.
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>

bool decodeBmp(const uint8_t* data, size_t size, Image& image);
bool decodeGif(const uint8_t* data, size_t size, Image& image);
bool decodeJpeg(const uint8_t* data, size_t size, DecodeHint hint, Image& image);
bool decodePng(const uint8_t* data, size_t size, Image& image);
// JPEG 2000 codestream, or a JP2 file when jp2 is set.
bool decodeJ2k(const uint8_t* data, size_t size, bool jp2, Image& image);

// Whether a width x height image is within the size limits.
bool imageSizeAllowed(uint64_t width, uint64_t height);
