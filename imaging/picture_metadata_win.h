#pragma once
// A picture's orientation and date taken, from its own container where the
// EXIF parser knows it, else from the system's metadata reader (the imaging
// codecs' metadata query reader for the format).
#include <cstddef>
#include <cstdint>

#include "imaging/exif.h"

// What the system's metadata reader says of the picture's first frame: the
// orientation still to be given to the frame its codec decodes (from
// System.Photo.Orientation or the container's own path; for HEIF the
// codec's orientation property; nothing for JPEG XR, whose codec turns the
// frame itself) and the date taken (EXIF DateTimeOriginal, else
// System.Photo.DateTaken). False, facts unchanged, when no codec reads the
// data; true with known set when one does, whatever metadata it gives.
bool readSystemPictureFacts(const uint8_t* data, size_t size, PictureFacts& facts);
