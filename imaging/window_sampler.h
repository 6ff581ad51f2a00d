#pragma once
// Draws a moving window of a picture into a frame: the window is a rectangle in
// the picture's pixels at any fractional place and size, and every frame pixel
// is sampled bilinearly from it, so a window that moves by a tenth of a pixel
// moves the frame by a tenth of a pixel too (no whole-pixel steps on a slow
// pan). The picture is prepared a little larger than the frame, so the window
// is reduced by at most about 1.5 and bilinear sampling does not shimmer.
//
// The work is two passes a frame row: the two source rows the row falls
// between are blended into one line (contiguous, which the compiler turns into
// vector code), then the line is sampled across at the columns' places, which
// are worked out once a frame. Both passes have SSE2 forms; builds without
// SSE2 (and the test built with KESTREL_SCALAR_SAMPLER) use the plain loops.
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct SampleWindow {
    double x = 0, y = 0, width = 0, height = 0; // in picture pixels
};

class WindowSampler {
public:
    // Draws `window` of `picture` (24 bits) into a frame of width x height
    // 32-bit pixels (blue, green, red, unused), rows top-down `stride` bytes
    // apart. Parts of the window outside the picture repeat its edge pixels.
    // Returns false for an empty or 8-bit picture, an empty frame or window.
    bool draw(const Image& picture, const SampleWindow& window, uint8_t* frame, uint32_t width,
              uint32_t height, size_t stride);

private:
    std::vector<uint32_t> columnIndex_;  // byte offset of each column's left source pixel
    std::vector<uint16_t> columnWeight_; // weight of the right source pixel, in 256ths
    std::vector<int16_t> line_;          // the blended source line, 8.7 fixed point
};
