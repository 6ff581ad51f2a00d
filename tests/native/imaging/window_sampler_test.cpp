#include "imaging/window_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// A 24-bit picture whose blue, green and red are f(x, y).
template <class F> Image picture(uint32_t w, uint32_t h, F f) {
    Image image;
    EXPECT_TRUE(image.create(w, h, 24));
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image.row(y)[x * 3 + c] = f(x, y, c);
    return image;
}

struct Frame {
    uint32_t width, height;
    std::vector<uint8_t> bits;
    Frame(uint32_t w, uint32_t h) : width(w), height(h), bits(size_t{w} * h * 4) {}
    int at(uint32_t x, uint32_t y, int c) const { return bits[(y * width + x) * 4 + c]; }
};

TEST(WindowSampler, TheWholePictureAtItsOwnSizeIsCopiedExactly) {
    const Image p = picture(37, 23, [](uint32_t x, uint32_t y, int c) {
        return static_cast<uint8_t>((x * 7 + y * 13 + c * 50) & 0xFF);
    });
    Frame f(37, 23);
    WindowSampler sampler;
    ASSERT_TRUE(sampler.draw(p, {0, 0, 37, 23}, f.bits.data(), 37, 23, 37 * 4));
    for (uint32_t y = 0; y < 23; ++y)
        for (uint32_t x = 0; x < 37; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(f.at(x, y, c), p.row(y)[x * 3 + c]) << x << "," << y;
}

// A ramp seen through a window a quarter pixel along shows the ramp a quarter
// pixel along; across a row and down a column alike.
TEST(WindowSampler, FractionalPlacesAreSampledBetweenPixels) {
    const Image ramp = picture(128, 128, [](uint32_t x, uint32_t y, int c) {
        return static_cast<uint8_t>(c == 2 ? y * 2 : x * 2);
    });
    Frame f(64, 64);
    WindowSampler sampler;
    ASSERT_TRUE(sampler.draw(ramp, {10.25, 20.75, 64, 64}, f.bits.data(), 64, 64, 64 * 4));
    for (uint32_t k = 0; k < 64; ++k) {
        EXPECT_NEAR(f.at(k, 5, 0), 2 * (10.25 + k), 1.0);
        EXPECT_NEAR(f.at(5, k, 2), 2 * (20.75 + k), 1.0);
    }
}

// A slow pan, a tenth of a picture pixel a frame, moves a sharp edge in the
// frame by a tenth of a pixel each frame: no whole-pixel steps.
TEST(WindowSampler, ASlowPanMovesSmoothly) {
    const Image edge = picture(
        200, 8, [](uint32_t x, uint32_t, int) { return static_cast<uint8_t>(x < 100 ? 0 : 200); });
    Frame f(100, 8);
    WindowSampler sampler;
    double previous = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const double x = 40 + frame * 0.1;
        ASSERT_TRUE(sampler.draw(edge, {x, 0, 100, 8}, f.bits.data(), 100, 8, 100 * 4));
        // Where the edge lies: the row's brightness summed, as columns of 200.
        double lit = 0;
        for (uint32_t c = 0; c < 100; ++c)
            lit += f.at(c, 4, 1);
        const double crossing = 100 - lit / 200;
        if (frame > 0) {
            EXPECT_NEAR(previous - crossing, 0.1, 0.02) << "frame " << frame;
        }
        previous = crossing;
    }
}

TEST(WindowSampler, RefusesWhatItCannotDraw) {
    Image grey;
    ASSERT_TRUE(grey.create(8, 8, 8));
    Frame f(8, 8);
    WindowSampler sampler;
    EXPECT_FALSE(sampler.draw(grey, {0, 0, 8, 8}, f.bits.data(), 8, 8, 32));
    const Image p = picture(8, 8, [](uint32_t, uint32_t, int) { return uint8_t{9}; });
    EXPECT_FALSE(sampler.draw(p, {0, 0, 0, 8}, f.bits.data(), 8, 8, 32));
    EXPECT_FALSE(sampler.draw(p, {0, 0, 8, 8}, f.bits.data(), 8, 8, 16)); // stride too short
    // A window reaching past the picture repeats its edge.
    ASSERT_TRUE(sampler.draw(p, {-4, -4, 16, 16}, f.bits.data(), 8, 8, 32));
    EXPECT_EQ(f.at(0, 0, 0), 9);
}

} // namespace
