#pragma once
// The random numbers of the show: transitions, the order of items and the
// order of effects. The engine uses the C runtime's generator, whose values
// run from 0 to 32767; tests inject a fixed sequence instead.
#include <cstdint>

constexpr int32_t kRandomMax = 32767;

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A value in [0, kRandomMax].
    virtual int32_t next() = 0;
    // Called when a transition sets up its random range; the C runtime source
    // reseeds from the clock there.
    virtual void seed() {}
};

// The C runtime's rand(), cut to 15 bits so that every platform gives the
// same range as the Windows runtime.
class CrtRandom : public RandomSource {
public:
    int32_t next() override;
    // srand(t), then srand((t << 8) | (rand() & 0xFF)), t the time in seconds.
    void seed() override;
};
