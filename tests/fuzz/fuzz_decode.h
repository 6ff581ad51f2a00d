#pragma once
// The body shared by the decoder fuzzers: decode the bytes with one format
// code, then put the result through what the show does to a picture:
// resample, sharpen, octree quantization and colour reduction.
//
// The last six bytes of an input of 16 bytes or more steer the run (shorter
// ones take the defaults of FuzzPlan). The decoders stop at the end of their
// image and ignore what follows, so every seed stays a valid file and the
// fuzzer finds the steering bytes by appending or changing the tail:
//   t[0], t[1]  the decode hint's box (either 0: no hint), so the reduced-scale
//               JPEG decode the show uses for large pictures is fuzzed too
//   t[2]        bits 0-5: resample width - 1; bit 6: nearest (else interpolate);
//               bit 7: resample before filtering (else, for a small picture,
//               filter and reduce the decoder's own output, 8-bit ones included)
//   t[3]        bits 0-5: resample height - 1; bit 6: error diffusion
//   t[4]        sharpening level (low three bits; 0: no filter, so the octree
//               and the reduction may see the decoder's output too)
//   t[5]        colours asked of the octree - 1
#include "engine/show/image_layout.h"
#include "imaging/image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzPlan {
    DecodeHint hint;
    uint32_t width = 7;
    uint32_t height = 5;
    ResampleMode mode = ResampleMode::Interpolate;
    bool resampleFirst = true;
    bool diffusion = true;
    int32_t sharpen = 0;
    unsigned colours = 216;
};

inline FuzzPlan fuzzPlan(const uint8_t* data, size_t size) {
    FuzzPlan plan;
    if (size < 16) {
        return plan;
    }
    const uint8_t* t = data + size - 6;
    plan.hint = {t[0], t[1]};
    plan.width = (t[2] & 0x3Fu) + 1;
    plan.height = (t[3] & 0x3Fu) + 1;
    plan.mode = (t[2] & 0x40) != 0 ? ResampleMode::Nearest : ResampleMode::Interpolate;
    plan.resampleFirst = (t[2] & 0x80) != 0;
    plan.diffusion = (t[3] & 0x40) != 0;
    plan.sharpen = t[4] & 7;
    plan.colours = t[5] + 1u;
    return plan;
}

inline int fuzzDecode(const uint8_t* data, size_t size, int format) {
    const FuzzPlan plan = fuzzPlan(data, size);
    Image image;
    if (!image.decode(data, size, format, plan.hint)) {
        return 0;
    }
    // A reduced-scale decode never drops below the fitted size the show will
    // draw at (the show resamples the rest of the way) and never exceeds the
    // stored size; an image decoded whole reports its own size.
    const ImageSize fit =
        fitRect(image.sourceWidth(), image.sourceHeight(), plan.hint.boxWidth, plan.hint.boxHeight);
    const bool reduced =
        image.width() != image.sourceWidth() || image.height() != image.sourceHeight();
    if (image.width() > image.sourceWidth() || image.height() > image.sourceHeight() ||
        (reduced && (plan.hint.boxWidth == 0 || plan.hint.boxHeight == 0 ||
                     image.width() < fit.width || image.height() < fit.height))) {
        __builtin_trap();
    }
    // Large (allowed) images are only decoded: working on them under the
    // sanitizers would spend the run's time on legitimate work.
    const uint64_t pixels = uint64_t{image.width()} * image.height();
    if (pixels > 1'000'000) {
        return 0;
    }
    if (plan.resampleFirst || pixels > 4096) {
        if (!image.resample(plan.width, plan.height, plan.mode)) {
            return 0;
        }
    }
    SharpenKernel kernel;
    if (sharpenKernel(plan.sharpen, kernel) && !image.filter(kernel.weights, kernel.divisor, 0)) {
        return 0;
    }
    std::vector<RgbQuad> colours;
    if (octreeQuantize(image, plan.colours, colours)) {
        ColorTable table{};
        std::copy_n(colours.begin(), std::min<size_t>(colours.size(), table.size()), table.begin());
        image.reduceTo8Bits(table, plan.diffusion);
    }
    return 0;
}
