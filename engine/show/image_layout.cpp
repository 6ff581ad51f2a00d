/*
 * Works out how large a still image is drawn, where its top-left corner goes, and which sharpening
 * kernel a level uses. targetSize begins from the aspect-preserving fit. It keeps the image's own
 * size for Tile, and for Original when the image fits; for choices 2..6 it scales the fit down.
 * alignImage turns the view's spare room into an offset and draws random numbers only for Random.
 * The three functions share no state.
 */
#include "engine/show/image_layout.h"

ImageSize targetSize(int32_t size, uint32_t imageW, uint32_t imageH, uint32_t viewW,
                     uint32_t viewH) {
    if (size == kSizeTile) {
        return {imageW, imageH};
    }
    // Original keeps the image's size only when both sides fit. A larger image falls through to
    // the fit, so Original then behaves as Fit.
    if (size == kSizeOriginal && imageW <= viewW && imageH <= viewH) {
        return {imageW, imageH};
    }
    ImageSize fit = fitRect(imageW, imageH, viewW, viewH);
    // Example: a fit of 640 x 480 at size 4 (70%) gives 448 x 336; each product is truncated. Size
    // 1 and unknown values keep the fit unchanged.
    if (size >= 2 && size <= 6) {
        // 90%, 80%, .. 50% of the fitted size.
        static const double kScale[5] = {0.9, 0.8, 0.7, 0.6, 0.5};
        double scale = kScale[size - 2];
        fit.width = static_cast<uint32_t>(fit.width * scale);
        fit.height = static_cast<uint32_t>(fit.height * scale);
    }
    return fit;
}

ImagePlacement alignImage(int32_t alignment, uint32_t w, uint32_t h, uint32_t viewW, uint32_t viewH,
                          RandomSource* random) {
    int64_t spareW = static_cast<int64_t>(viewW) - w;
    int64_t spareH = static_cast<int64_t>(viewH) - h;
    if (alignment == kAlignmentRandom) {
        // x is drawn before y; no room (or a target larger than the view)
        // places the image at the edge.
        int64_t x = 0;
        int64_t y = 0;
        // Both numbers are drawn even when there is no room, so every Random placement uses
        // exactly two draws. Example: spareW 100 and rx 250 give x 50; x never reaches spareW
        // itself.
        uint32_t rx = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        if (spareW > 0) {
            x = rx % static_cast<uint64_t>(spareW);
        }
        uint32_t ry = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        if (spareH > 0) {
            y = ry % static_cast<uint64_t>(spareH);
        }
        return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    }
    if (alignment < kAlignmentTopLeft || alignment > kAlignmentBottomRight) {
        alignment = kAlignmentCenterMiddle;
    }
    int column = (alignment - kAlignmentTopLeft) % 3; // left, middle, right
    int line = (alignment - kAlignmentTopLeft) / 3;   // top, centre, bottom
    // Halves truncate toward zero, as integer division does.
    int64_t x = column == 0 ? 0 : column == 1 ? spareW / 2 : spareW;
    int64_t y = line == 0 ? 0 : line == 1 ? spareH / 2 : spareH;
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

bool sharpenKernel(int32_t level, SharpenKernel& kernel) {
    static const int32_t kCentre[8] = {0, 50, 60, 70, 90, 110, 130, 150};
    if (level < 1 || level > 7) {
        return false;
    }
    kernel = {};
    int32_t centre = kCentre[level];
    // Index 12 is the centre of the row-major 5x5 grid, and 7, 11, 13 and 17 are its direct
    // neighbours. The weights sum to centre - 40, which is the divisor, so flat areas keep their
    // value. Level 1 gives centre 50 and divisor 10.
    kernel.weights[12] = centre;
    kernel.weights[7] = -10;  // above
    kernel.weights[11] = -10; // left
    kernel.weights[13] = -10; // right
    kernel.weights[17] = -10; // below
    kernel.divisor = centre - 40;
    return true;
}
