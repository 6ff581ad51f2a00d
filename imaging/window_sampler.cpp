#include "imaging/window_sampler.h"

#include "imaging/alloc_guard.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) && !defined(KESTREL_SCALAR_SAMPLER)
#include <emmintrin.h>
#endif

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

// The two source rows blended into one line, in 8.7 fixed point (so that the
// second pass may multiply it as signed 16-bit values).
void blendRows(const uint8_t* upper, const uint8_t* lower, uint32_t wu, uint32_t wl, int16_t* line,
               size_t from, size_t to) {
    size_t k = from;
#if defined(__SSE2__) && !defined(KESTREL_SCALAR_SAMPLER)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightUp = _mm_set1_epi16(static_cast<int16_t>(wu));
    const __m128i weightLow = _mm_set1_epi16(static_cast<int16_t>(wl));
    for (; k + 16 <= to; k += 16) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        // 255 * 256 fits 16 unsigned bits; halved it fits the signed ones.
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), weightUp),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), weightLow));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), weightUp),
                                         _mm_mullo_epi16(_mm_unpackhi_epi8(l, zero), weightLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k), _mm_srli_epi16(lo, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + k + 8), _mm_srli_epi16(hi, 1));
    }
#endif
    for (; k < to; ++k)
        line[k] = static_cast<int16_t>((upper[k] * wu + lower[k] * wl) >> 1);
}

// The line sampled across at the columns' places into 32-bit frame pixels.
// The line holds one spare pixel past its end, so that four values may be
// read at any pixel.
void sampleLine(const int16_t* line, const uint32_t* index, const uint16_t* weight, uint32_t width,
                uint8_t* out) {
    uint32_t c = 0;
#if defined(__SSE2__) && !defined(KESTREL_SCALAR_SAMPLER)
    const __m128i keepColour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i round = _mm_set1_epi32(1 << 14);
    auto pixel = [&](uint32_t col) {
        const int16_t* left = line + index[col];
        const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left));
        const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(left + 3));
        const int32_t wr = weight[col], wlft = 256 - wr;
        const __m128i w = _mm_set1_epi32(
            static_cast<int32_t>((static_cast<uint32_t>(wr) << 16) | static_cast<uint32_t>(wlft)));
        // Left and right side by side per channel, each pair weighted and summed.
        const __m128i sum = _mm_madd_epi16(_mm_unpacklo_epi16(l, r), w);
        return _mm_srai_epi32(_mm_add_epi32(sum, round), 15);
    };
    for (; c + 2 <= width; c += 2) {
        const __m128i a = pixel(c), b = pixel(c + 1);
        const __m128i words = _mm_packs_epi32(a, b);
        const __m128i bytes = _mm_and_si128(_mm_packus_epi16(words, words), keepColour);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + size_t{c} * 4), bytes);
    }
#endif
    for (; c < width; ++c) {
        const int16_t* left = line + index[c];
        const uint32_t wr = weight[c], wlft = 256 - wr;
        uint8_t* o = out + size_t{c} * 4;
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = static_cast<uint8_t>((static_cast<uint32_t>(left[ch]) * wlft +
                                          static_cast<uint32_t>(left[ch + 3]) * wr + (1u << 14)) >>
                                         15);
        o[3] = 0;
    }
}

} // namespace

bool WindowSampler::draw(const Image& picture, const SampleWindow& window, uint8_t* frame,
                         uint32_t width, uint32_t height, size_t stride) {
    if (!picture.isValid() || picture.bitsPerPixel() != 24 || frame == nullptr || width == 0 ||
        height == 0 || !(window.width > 0) || !(window.height > 0) || stride < size_t{width} * 4)
        return false;
    const uint32_t pw = picture.width(), ph = picture.height();
    if (!tryResize(columnIndex_, width) || !tryResize(columnWeight_, width) ||
        !tryResize(line_, (size_t{pw} + 2) * 3))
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
        // Only the part of the rows the columns reach is blended.
        blendRows(upper, lower, wu, wl, line_.data(), from, to);
        sampleLine(line_.data(), columnIndex_.data(), columnWeight_.data(), width,
                   frame + r * stride);
    }
    return true;
}
