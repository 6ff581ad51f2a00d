/*
 * Draws indices without replacement: undrawn indices sit in slots 0..top, and each draw takes a
 * random one and moves the last undrawn into its place.
 */
#include "engine/show/shuffle_bag.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

void ShuffleBag::refill(int32_t n) {
    // A count below 1 gives an empty vector, never a negative size.
    slots_.resize(static_cast<size_t>(std::max(n, 0)));
    std::iota(slots_.begin(), slots_.end(), 0);
    top_ = n - 1;
}

bool ShuffleBag::needsRefill() const {
    return top_ < 0;
}

int32_t ShuffleBag::draw(int32_t n, RandomSource& random) {
    if (needsRefill()) {
        refill(n);
    }
    if (needsRefill()) {
        return -1; // an empty bag has nothing to draw
    }
    const int32_t r = random.next() % (top_ + 1);
    const int32_t result = slots_[static_cast<size_t>(r)];
    slots_[static_cast<size_t>(r)] = slots_[static_cast<size_t>(top_)];
    --top_;
    return result;
}
