/*
 * Wraps the C runtime generator, masking each value to 15 bits and reseeding from the clock.
 */
#include "engine/show/random_source.h"

#include <cstdlib>
#include <ctime>

int32_t CrtRandom::next() {
    return std::rand() & kRandomMax;
}

void CrtRandom::seed() {
    const auto t = static_cast<unsigned>(std::time(nullptr));
    std::srand(t);
    std::srand((t << 8) | (static_cast<unsigned>(std::rand()) & 0xFFu));
}
