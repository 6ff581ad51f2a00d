// Hands arbitrary bytes to kestrel-pack's camera RAW path as a build does:
// the header gate, then LibRaw (open, embedded preview, development) with its
// memory ceiling, the size checks and the conversion to RGBA. The first byte
// steers the run and is not part of the file:
//   bit 0  develop the sensor data even when a preview is large enough
//   bit 1  a --fit box of 64 x 48 (half-size development when it allows)
//   bit 2  rare formats allowed (--allow-rare-raw), so their parsers too
// Seed inputs (corpus/decode_raw/) are small DNG files made for the tests,
// each after its steering byte.
#include "tools/kestrel-pack/picture_pixels.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t steer = data[0];
    allowRareRawFormats((steer & 4) != 0);
    FitBox fit;
    if ((steer & 2) != 0)
        fit = {64, 48};
    std::vector<uint8_t> preview;
    RgbaPicture picture;
    int orientation = 1;
    PictureError error;
    decodeRaw(data + 1, size - 1, fit, (steer & 1) != 0, preview, picture, orientation, error);
    return 0;
}
