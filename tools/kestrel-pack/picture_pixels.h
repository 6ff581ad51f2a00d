#pragma once
// The pixels a picture is converted through: 8-bit RGBA, top row first, not
// premultiplied. Shared by the converter and the library decoders.
#include "imaging/exif.h"
#include "tools/kestrel-pack/picture_convert.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Why a picture did not convert: the text for "FILE: <text>" and the kind of
// fault for a build's summary. A text alone is a damaged picture (or a step
// of the conversion that failed on it); tooLarge makes the other kind.
struct PictureError {
    std::string text;
    PictureProblem problem = PictureProblem::Damaged;

    PictureError& operator=(std::string why) {
        text = std::move(why);
        problem = PictureProblem::Damaged;
        return *this;
    }
};

// A picture beyond the size or memory a conversion may take.
inline PictureError tooLarge(std::string why) {
    return {std::move(why), PictureProblem::TooLarge};
}

struct RgbaPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // width * height * 4

    // Sizes the pixel buffer after checking the size limits of the imaging
    // code; false with error set for a picture too large or out of memory.
    bool allocate(uint32_t w, uint32_t h, PictureError& error);
    uint8_t* row(uint32_t y) { return pixels.data() + size_t{y} * width * 4; }
    const uint8_t* row(uint32_t y) const { return pixels.data() + size_t{y} * width * 4; }
};

// Camera RAW files through LibRaw. Unless developOnly, the largest embedded
// JPEG preview is taken when it is at least the size the picture is fitted to
// (its full size without a fit box): preview gets the JPEG's bytes and
// orientation the RAW's own (1..8). Otherwise the RAW is developed (camera
// white balance, sRGB, 8 bits) into picture, already upright (orientation 1).
// False with error set when the build has no LibRaw or the file does not
// decode.
bool decodeRaw(const uint8_t* data, size_t size, const FitBox& fit, bool developOnly,
               std::vector<uint8_t>& preview, RgbaPicture& picture, int& orientation,
               PictureError& error);

// Whether decodeRaw is built in.
bool rawFormatsBuiltIn();

// Decodes WebP, HEIF, AVIF and TIFF through their libraries. orientation gets
// the orientation still to apply (1..8): WebP's EXIF chunk, TIFF's tag; 1 for
// HEIF and AVIF, whose own rotation and mirroring libheif applies. False with
// error set when the build has no such decoder or the file does not decode.
bool decodeLibraryFormat(PictureFormat format, const uint8_t* data, size_t size,
                         RgbaPicture& picture, int& orientation, PictureError& error);

// Whether decodeLibraryFormat is built in.
bool libraryFormatsBuiltIn();
