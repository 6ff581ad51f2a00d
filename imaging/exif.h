#pragma once
// The few EXIF values the tools and the engine need: the orientation and the
// date taken, and whether a TIFF file's first directory holds a tag. Every
// offset is checked against the block before it is read. Portable.
#include <cstddef>
#include <cstdint>
#include <string>

// The EXIF orientation (1..8; 1 when absent or not understood) of an EXIF
// block: a TIFF header and its first directory, with or without the
// "Exif\0\0" prefix that JPEG's APP1 segment gives it.
int exifOrientation(const uint8_t* data, size_t size);

// The EXIF orientation of a JPEG file (from its first APP1 "Exif" segment).
int jpegExifOrientation(const uint8_t* data, size_t size);

// Whether the first directory of a TIFF file holds the tag.
bool tiffFirstDirectoryHas(const uint8_t* data, size_t size, uint16_t tag);

// The date a photo was taken, "YYYY-MM-DD", from an EXIF block (or a TIFF
// file) or from a JPEG file's EXIF segment; empty when it gives none.
std::string exifDateTaken(const uint8_t* data, size_t size);
std::string jpegExifDateTaken(const uint8_t* data, size_t size);
