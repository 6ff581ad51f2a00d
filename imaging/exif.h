#pragma once
// The few EXIF values the tools and the engine need: the orientation and the
// date taken, and whether a TIFF file's first directory holds a tag; and the
// same two facts read from the containers of the formats that carry them
// (JPEG, TIFF and the camera RAW formats built on it, JPEG XR, HEIF/AVIF).
// Every offset is checked against the block before it is read. Portable.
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
// "YYYY-MM-DD" from an EXIF date text ("YYYY:MM:DD HH:MM:SS"); empty when the
// text is not one or the camera did not know the date.
std::string exifDateText(const std::string& text);

// What a picture's own container says about showing it: how the decoded frame
// is still to be turned and when the photo was taken.
struct PictureFacts {
    // The container was recognised and read (its facts may still be absent).
    bool known = false;
    // The turn still to be given to the frame its decoder gives (1..8, as
    // EXIF numbers them): the decoder's own turn, where it makes one, is
    // already taken out.
    int orientation = 1;
    // "YYYY-MM-DD"; empty when the picture gives none.
    std::string dateTaken;
};

// Reads the facts from the containers this parser knows:
// - JPEG: the first APP1 "Exif" segment;
// - TIFF and TIFF-based RAW (DNG, NEF, CR2, ARW, PEF, ORF, RW2, ...): the
//   first directory, which decoders hand out as stored;
// - JPEG XR: the date from its EXIF directory; its decoder applies the
//   container's own transformation itself, so nothing is left to turn;
// - HEIF and AVIF: the primary item's rotation ('irot') and mirror ('imir')
//   properties in their order, which the format's decoders hand over as
//   stored (any EXIF orientation inside only repeats them), and the date of
//   its "Exif" item.
// Anything else: known false, orientation 1, no date.
PictureFacts readPictureFacts(const uint8_t* data, size_t size);

// The EXIF orientation of doing first, then then (both 1..8).
int combineOrientations(int first, int then);
