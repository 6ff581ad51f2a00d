/*
 * Crossfades two 32-bit frames: blendFrames checks the pointers and the stride, clamps the weight
 * and passes each row's width x 4 bytes to blendRow. blendRow mixes sixteen bytes a step with SSE2
 * where that is compiled in and leaves the tail to the byte loop. blendWeight turns a crossfade
 * share into that weight.
 */
#include "imaging/frame_blend.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) && !defined(KESTREL_SCALAR_BLEND)
#include <emmintrin.h>
#define KESTREL_BLEND_SSE2 1
#endif

namespace {

// One row of `bytes` bytes, the plain way.
void blendBytes(const uint8_t* from, const uint8_t* to, uint8_t* out, size_t bytes,
                uint32_t weight) {
    // keep + weight is 256, so the rounded sum stays below 65536; e.g. from 100, to 200, weight
    // 64: (100 x 192 + 200 x 64 + 128) >> 8 = 125.
    const uint32_t keep = kBlendWeightMax - weight;
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>((from[i] * keep + to[i] * weight + 128) >> 8);
}

void blendRow(const uint8_t* from, const uint8_t* to, uint8_t* out, size_t bytes, uint32_t weight) {
    size_t done = 0;
#ifdef KESTREL_BLEND_SSE2
    // Sixteen bytes a step, widened to words: the sum stays below 65536, so
    // the unsigned words hold it and the shift is the division.
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i k = _mm_set1_epi16(static_cast<int16_t>(kBlendWeightMax - weight));
    const __m128i half = _mm_set1_epi16(128);
    for (; done + 16 <= bytes; done += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + done));
        auto mix = [&](__m128i x, __m128i y) {
            const __m128i sum =
                _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, k), _mm_mullo_epi16(y, w)), half);
            return _mm_srli_epi16(sum, 8);
        };
        const __m128i lo = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(lo, hi));
    }
#endif
    // This takes the bytes after the last full sixteen, or every byte without SSE2; both paths use
    // one formula, so the output does not depend on the split.
    blendBytes(from + done, to + done, out + done, bytes - done, weight);
}

} // namespace

bool blendFrames(const uint8_t* from, const uint8_t* to, uint8_t* out, uint32_t width,
                 uint32_t height, size_t stride, uint32_t weight) {
    if (from == nullptr || to == nullptr || out == nullptr)
        return false;
    const size_t rowBytes = size_t{width} * 4;
    if (stride < rowBytes)
        return false;
    weight = std::min(weight, kBlendWeightMax);
    for (uint32_t y = 0; y < height; ++y) {
        // All three frames share one stride, and each byte is read before its own position is
        // written, which lets out alias from or to.
        const size_t at = size_t{y} * stride;
        blendRow(from + at, to + at, out + at, rowBytes, weight);
    }
    return true;
}

uint32_t blendWeight(double share) {
    if (!(share > 0.0)) // also NaN
        return 0;
    if (share >= 1.0)
        return kBlendWeightMax;
    // e.g. share 0.3 gives lround(76.8) = 77.
    return static_cast<uint32_t>(std::lround(share * kBlendWeightMax));
}
