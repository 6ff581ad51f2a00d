#pragma once
// Deterministic random sources for the show's tests.
#include <cstdint>
#include <vector>

#include "engine/show/random_source.h"

// A linear congruential sequence in [0, kRandomMax].
class LcgRandom : public RandomSource {
public:
    explicit LcgRandom(uint32_t seed = 1) : state_(seed) {}
    int32_t next() override {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int32_t>((state_ >> 16) & kRandomMax);
    }

private:
    uint32_t state_;
};

// Returns the given values in turn, over and over.
class ScriptedRandom : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<int32_t> values) : values_(std::move(values)) {}
    int32_t next() override { return values_[pos_++ % values_.size()]; }

private:
    std::vector<int32_t> values_;
    size_t pos_ = 0;
};
