// Reads arbitrary bytes as a picture's container (JPEG, TIFF and TIFF-based
// RAW, JPEG XR, HEIF/AVIF) and as a bare EXIF block, for the orientation and
// the date taken; then turns a small picture by what was read.
#include "imaging/exif.h"
#include "imaging/orient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PictureFacts facts = readPictureFacts(data, size);
    if (facts.orientation < 1 || facts.orientation > 8 || facts.dateTaken.size() > 10)
        __builtin_trap();
    const int exif = exifOrientation(data, size);
    (void)exifDateTaken(data, size);
    (void)jpegExifDateTaken(data, size);
    (void)tiffFirstDirectoryHas(data, size, 0x0112);
    Image image;
    if (image.create(3, 2, 24))
        orientImage(image, combineOrientations(facts.orientation, exif));
    return 0;
}
