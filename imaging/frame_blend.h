#pragma once
// Mixes two frames of 32-bit pixels (blue, green, red, unused) into a third:
// each byte becomes (from x (256 - weight) + to x weight + 128) / 256, so
// weight 0 gives `from` and 256 gives `to` exactly. A crossfade draws one
// such frame per timer tick. The work has an SSE2 form, four pixels at a
// time; builds without SSE2 (and the test built with KESTREL_SCALAR_BLEND)
// use the plain loop, which gives the same bytes.
#include <cstddef>
#include <cstdint>

constexpr uint32_t kBlendWeightMax = 256;

// Mixes width x height pixels, rows `stride` bytes apart in all three
// frames. `out` may be `from` or `to`. A weight above kBlendWeightMax is
// used as kBlendWeightMax. Returns false for missing frames or a stride
// shorter than a row.
bool blendFrames(const uint8_t* from, const uint8_t* to, uint8_t* out, uint32_t width,
                 uint32_t height, size_t stride, uint32_t weight);

// The weight of the new frame at a share of the crossfade (0..1, clamped).
uint32_t blendWeight(double share);
