#pragma once
// The body shared by the decoder fuzzers: decode the bytes with one format
// code and, when that works, scale the result so the pixel operations see
// whatever the decoder produced.
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>

inline int fuzzDecode(const uint8_t* data, size_t size, int format) {
    Image image;
    // Large (allowed) images are only decoded: scaling them under the
    // sanitizers would spend the run's time on legitimate work.
    if (image.decode(data, size, format) &&
        uint64_t{image.width()} * image.height() <= 1'000'000) {
        image.resample(7, 5, ResampleMode::Interpolate);
    }
    return 0;
}
