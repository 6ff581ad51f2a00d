#include "imaging/window_sampler.h"

#include "imaging/alloc_guard.h"

#include <algorithm>
#include <cmath>

namespace {

// The place of a sample, with the left (or upper) neighbour and the other's
// weight in 256ths, clamped to the picture.
struct Tap {
    uint32_t first;
    uint32_t weight;
};

Tap tapAt(double at, uint32_t size) {
    // Pixel centres lie at half-integers.
    const double centre = at - 0.5;
    if (centre <= 0)
        return {0, 0};
    if (centre >= size - 1)
        return {size - 1, 0};
    const double whole = std::floor(centre);
    const auto weight = static_cast<uint32_t>(std::lround((centre - whole) * 256));
    const auto first = static_cast<uint32_t>(whole);
    if (weight == 256)
        return {first + 1, 0};
    return {first, weight};
}

} // namespace

bool WindowSampler::draw(const Image& picture, const SampleWindow& window, uint8_t* frame,
                         uint32_t width, uint32_t height, size_t stride) {
    if (!picture.isValid() || picture.bitsPerPixel() != 24 || frame == nullptr || width == 0 ||
        height == 0 || !(window.width > 0) || !(window.height > 0) || stride < size_t{width} * 4)
        return false;
    const uint32_t pw = picture.width(), ph = picture.height();
    if (!tryResize(columnIndex_, width) || !tryResize(columnWeight_, width) ||
        !tryResize(line_, size_t{pw} * 3))
        return false;

    // The columns' places are the same on every row of the frame.
    const double stepX = window.width / width, stepY = window.height / height;
    uint32_t firstColumn = pw, lastColumn = 0;
    for (uint32_t c = 0; c < width; ++c) {
        const Tap t = tapAt(window.x + (c + 0.5) * stepX, pw);
        columnIndex_[c] = t.first * 3;
        columnWeight_[c] = static_cast<uint16_t>(t.weight);
        firstColumn = std::min(firstColumn, t.first);
        lastColumn = std::max(lastColumn, std::min(t.first + 1, pw - 1));
    }
    const size_t from = size_t{firstColumn} * 3, to = size_t{lastColumn} * 3 + 3;

    for (uint32_t r = 0; r < height; ++r) {
        const Tap t = tapAt(window.y + (r + 0.5) * stepY, ph);
        const uint8_t* upper = picture.row(t.first);
        const uint8_t* lower = picture.row(std::min(t.first + 1, ph - 1));
        const uint32_t wl = t.weight, wu = 256 - t.weight;
        uint16_t* line = line_.data();
        // Only the part of the rows the columns reach is blended.
        for (size_t k = from; k < to; ++k)
            line[k] = static_cast<uint16_t>(upper[k] * wu + lower[k] * wl);

        uint8_t* out = frame + r * stride;
        for (uint32_t c = 0; c < width; ++c) {
            const uint16_t* left = line + columnIndex_[c];
            const uint32_t wr = columnWeight_[c], wlft = 256 - wr;
            const uint16_t* right = wr != 0 ? left + 3 : left;
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = static_cast<uint8_t>((left[ch] * wlft + right[ch] * wr + 32768) >> 16);
            out[3] = 0;
            out += 4;
        }
    }
    return true;
}
