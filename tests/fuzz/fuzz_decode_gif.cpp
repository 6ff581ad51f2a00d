// Decodes arbitrary bytes as GIF; a decoded image is also scaled down, so
// the pixel operations see whatever the decoder produced.
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    if (image.decode(data, size, kFormatGif)) {
        image.resample(7, 5, ResampleMode::Interpolate);
    }
    return 0;
}
