// Decodes arbitrary bytes as J2K; a decoded image is also scaled down, so
// the pixel operations see whatever the decoder produced.
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Image image;
    // Large (allowed) images are only decoded: scaling them under the
    // sanitizers would spend the run's time on legitimate work.
    if (image.decode(data, size, kFormatJ2k) &&
        uint64_t{image.width()} * image.height() <= 1'000'000) {
        image.resample(7, 5, ResampleMode::Interpolate);
    }
    // Format code 0 recognises JP2 files as well.
    Image any;
    any.decode(data, size, kFormatAny);
    return 0;
}
