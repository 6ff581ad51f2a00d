/*
 * Computes the centred rectangle that a video of a given native size takes in the view for each
 * display-size code. All four sides are first cut to a limit so that the integer arithmetic stays
 * within int32_t.
 */
#include "engine/media/video_layout.h"

#include "imaging/fit_rect.h"

namespace {

// Sides beyond this are cut to it, so that doubling and centring stay in range.
constexpr uint32_t kMaxSide = 1u << 28;

uint32_t clampSide(uint32_t side) {
    return side < kMaxSide ? side : kMaxSide;
}

ImageSize drawnSize(int32_t sizeCode, uint32_t w, uint32_t h, uint32_t viewW, uint32_t viewH) {
    switch (sizeCode) {
    case kVideoSizeHalf:
        return {w / 2, h / 2};
    case kVideoSizeDouble:
        return {w * 2, h * 2};
    case kVideoSizeFit:
        return fitRect(w, h, viewW, viewH);
    case kVideoSizeSixteenth:
        return fitRect(w, h, viewW / 4, viewH / 4);
    case kVideoSizeQuarter:
        return fitRect(w, h, viewW / 2, viewH / 2);
    case kVideoSizeHalfScreen:
        // Computed in 64 bits, since a side of up to 2^28 multiplied by 70711 does not fit in 32
        // bits.
        return fitRect(w, h, static_cast<uint32_t>(uint64_t{viewW} * 70711 / 100000),
                       static_cast<uint32_t>(uint64_t{viewH} * 70711 / 100000));
    default:
        return {w, h};
    }
}

} // namespace

VideoRect videoRect(int32_t sizeCode, uint32_t videoW, uint32_t videoH, uint32_t viewW,
                    uint32_t viewH) {
    videoW = clampSide(videoW);
    videoH = clampSide(videoH);
    viewW = clampSide(viewW);
    viewH = clampSide(viewH);
    ImageSize size{};
    if (videoW > 0 && videoH > 0)
        size = drawnSize(sizeCode, videoW, videoH, viewW, viewH);
    VideoRect rect;
    rect.width = static_cast<int32_t>(size.width);
    rect.height = static_cast<int32_t>(size.height);
    // Example: a 640x480 video doubled to 1280x960 in a 1024x768 view gives x = -128 and y = -96,
    // so it is clipped evenly on each side.
    rect.x = (static_cast<int32_t>(viewW) - rect.width) / 2;
    rect.y = (static_cast<int32_t>(viewH) - rect.height) / 2;
    return rect;
}
