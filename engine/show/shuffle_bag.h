#pragma once
// Draw-without-replacement bag of indices 0..n-1: every index comes out once
// before any comes out again. Used for the random order of items, effects and
// audio tracks.
#include <cstdint>
#include <vector>

#include "engine/show/random_source.h"

class ShuffleBag {
public:
    // Slots 0, 1, ..., n-1; top = n-1.
    void refill(int32_t n);
    // True when the next draw must refill first: nothing left (also before the
    // first fill and after a fill with a count below 1).
    bool needsRefill() const;
    // Refills with n when needed, then r = random % (top + 1); the result is
    // slots[r], and the last undrawn slot moves into r. Returns -1 when n is
    // below 1.
    int32_t draw(int32_t n, RandomSource& random);

    int32_t top() const { return top_; }

private:
    int32_t top_ = -1;
    std::vector<int32_t> slots_;
};
