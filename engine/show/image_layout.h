#pragma once
// Where and how large a still image is drawn in the show's view: the Size and
// Alignment choices (over the aspect-preserving fit of imaging/fit_rect.h) and
// the sharpening kernels.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/records/saver_settings.h"
#include "engine/show/random_source.h"
#include "imaging/fit_rect.h"

struct ImagePlacement {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const ImagePlacement&, const ImagePlacement&) = default;
};

// Images "Size" choices.
inline constexpr int32_t kSizeOriginal = 0;
inline constexpr int32_t kSizeFit = 1;
inline constexpr int32_t kSizeTile = 7;

// The target size for Size 0..7 of an image of imageW x imageH in a view of
// viewW x viewH. Unknown values behave as "Fit to screen".
ImageSize targetSize(int32_t size, uint32_t imageW, uint32_t imageH, uint32_t viewW,
                     uint32_t viewH);

// The top-left corner for an Alignment (kAlignmentRandom..kAlignmentBottomRight)
// of a target of w x h in a view of viewW x viewH. Random draws x first, then
// y. A target larger than the view gives negative offsets for the centred and
// far-side choices and 0 for Random. Unknown values behave as
// kAlignmentCenterMiddle.
ImagePlacement alignImage(int32_t alignment, uint32_t w, uint32_t h, uint32_t viewW, uint32_t viewH,
                          RandomSource* random);

// The 5x5 sharpening kernel of level 1..7 (centre weight c, its four direct
// neighbours -10, divisor c - 40). Level 0 or out of range: false.
struct SharpenKernel {
    std::array<int32_t, 25> weights{};
    int32_t divisor = 1;
};
bool sharpenKernel(int32_t level, SharpenKernel& kernel);
