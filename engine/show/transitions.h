#pragma once
// Transition geometry: each of the 22 transition kinds is a precomputed list
// of frames, and each frame a short list of rectangles copied unchanged from
// the composed picture to the screen. Building is linear in the number of
// tiles; playing a frame only copies its rectangles.
#include <cstdint>
#include <vector>

#include "engine/records/transition_effect.h"
#include "engine/show/random_source.h"

enum class TransitionType : int32_t {
    Cut = 0,
    WipeRight = 1,
    WipeLeft = 2,
    WipeDown = 3,
    WipeUp = 4,
    Dissolve = 5,
    RandomWipeRight = 6,
    RandomWipeLeft = 7,
    RandomWipeDown = 8,
    RandomWipeUp = 9,
    VerticalBlinds = 10,
    HorizontalBlinds = 11,
    RandomColumns = 12,
    RandomRows = 13,
    SlideInFromLeft = 14,
    SlideInFromRight = 15,
    SlideInFromTop = 16,
    SlideInFromBottom = 17,
    BoxIn = 18,
    BoxOut = 19,
    SpiralIn = 20,
    SpiralOut = 21,
    // Not built from tiles: the window draws it frame by frame from both
    // pictures (fade_pacing.h); buildTransition gives it no frames.
    Fade = 22,
};

// One rectangle copy: the source rectangle in the composed picture and the
// destination point on the screen. A tile whose four rectangle values are all
// 0 ends its frame early.
struct BlitTile {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int16_t dstX = 0;
    int16_t dstY = 0;

    bool endsFrame() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const BlitTile&) const = default;
};
static_assert(sizeof(BlitTile) == 20);

struct TransitionFrames {
    // steps x tilesPerStep tiles, frame by frame. Empty when the list could not
    // be allocated: the transition then runs its steps without copying.
    std::vector<BlitTile> tiles;
    int32_t steps = 0;
    int32_t tilesPerStep = 0;
};

// Views are limited to what the 16-bit destination point can address.
constexpr int32_t kMaxTransitionView = 32767;
// Block sizes are used from 1 up to this; no view needs more.
constexpr int32_t kMaxTransitionBlock = 32768;
// A longer tile list is treated as an allocation failure.
constexpr int64_t kMaxTransitionTiles = int64_t{1} << 25;

// Builds the frames of `type` for a width x height view with block size
// `blockSize` (values below 1 are used as 1). A type outside 0..21 gives no
// frames. Never throws. Every tile lies inside the width x height picture,
// and the frames together cover the whole view.
TransitionFrames buildTransition(int32_t type, int32_t width, int32_t height, int32_t blockSize,
                                 RandomSource& random);

// Random numbers in a range, scaled from the source's 0..kRandomMax: set up
// for [low, high], next() returns low + trunc(r * (high - low + 1) / kRandomMax),
// which may exceed high, so the caller clamps. The range only changes when
// low < high. Setting one up seeds the source.
class RangeRandom {
public:
    RangeRandom(RandomSource& source, int32_t low, int32_t high);
    void setRange(int32_t low, int32_t high);
    int32_t next();
    // next() clamped into [low, high], for a range that may be a single value.
    int32_t nextIn(int32_t low, int32_t high);

private:
    RandomSource& source_;
    int32_t low_ = 0;
    int32_t high_ = 0;
};
