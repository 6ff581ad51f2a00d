#include "imaging/frame_blend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A frame of width x height pixels with rows `stride` bytes apart, its bytes
// f(x, y, channel); the bytes past each row are 0xEE.
template <class F> std::vector<uint8_t> frame(uint32_t width, uint32_t height, size_t stride, F f) {
    std::vector<uint8_t> bits(stride * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
                bits[y * stride + x * 4 + c] = f(x, y, c);
    return bits;
}

TEST(FrameBlend, RedToBlueAtTheStartTheMiddleAndTheEnd) {
    // 0x00BBGGRR pictures as bytes blue, green, red, unused.
    const auto red =
        frame(5, 3, 24, [](uint32_t, uint32_t, uint32_t c) -> uint8_t { return c == 2 ? 255 : 0; });
    const auto blue =
        frame(5, 3, 24, [](uint32_t, uint32_t, uint32_t c) -> uint8_t { return c == 0 ? 255 : 0; });
    struct Case {
        uint32_t weight;
        uint8_t blueByte, redByte;
    };
    const Case cases[] = {
        {0, 0, 255},                    // the old picture alone
        {1, 1, 254},                    // the first step shows
        {128, 128, 128}, {64, 64, 191}, // a quarter of the way
        {255, 254, 1},   {256, 255, 0}, // the new picture alone
        {999, 255, 0},                  // more than the whole weight counts as the whole
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out(red.size(), 0x11);
        ASSERT_TRUE(blendFrames(red.data(), blue.data(), out.data(), 5, 3, 24, c.weight));
        SCOPED_TRACE(testing::Message() << "weight " << c.weight);
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t* p = &out[y * 24 + x * 4];
                EXPECT_EQ(p[0], c.blueByte);
                EXPECT_EQ(p[1], 0);
                EXPECT_EQ(p[2], c.redByte);
            }
            // The bytes past the row are not touched.
            for (size_t i = 20; i < 24; ++i)
                EXPECT_EQ(out[y * 24 + i], 0x11);
        }
    }
}

TEST(FrameBlend, EveryByteOfAnOddWidthFrameMatchesTheFormula) {
    // 7 pixels a row: four go through the vector form, three through the
    // plain loop (where there is a vector form at all).
    const uint32_t w = 7, h = 4;
    const size_t stride = w * 4;
    const auto a = frame(w, h, stride, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        return static_cast<uint8_t>(x * 37 + y * 11 + c * 71);
    });
    const auto b = frame(w, h, stride, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        return static_cast<uint8_t>(255 - x * 29 - y * 5 - c * 13);
    });
    for (uint32_t weight : {0u, 3u, 100u, 200u, 255u, 256u}) {
        std::vector<uint8_t> out(a.size());
        ASSERT_TRUE(blendFrames(a.data(), b.data(), out.data(), w, h, stride, weight));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], (a[i] * (256 - weight) + b[i] * weight + 128) >> 8)
                << "byte " << i << " weight " << weight;
    }
}

TEST(FrameBlend, MixesInPlaceAndRefusesWhatItCannotRead) {
    auto a = frame(6, 2, 24, [](uint32_t, uint32_t, uint32_t) -> uint8_t { return 200; });
    const auto b = frame(6, 2, 24, [](uint32_t, uint32_t, uint32_t) -> uint8_t { return 100; });
    ASSERT_TRUE(blendFrames(a.data(), b.data(), a.data(), 6, 2, 24, 128));
    for (uint8_t v : a)
        EXPECT_EQ(v, 150);
    EXPECT_FALSE(blendFrames(nullptr, b.data(), a.data(), 6, 2, 24, 128));
    EXPECT_FALSE(blendFrames(a.data(), b.data(), nullptr, 6, 2, 24, 128));
    EXPECT_FALSE(blendFrames(a.data(), b.data(), a.data(), 6, 2, 23, 128)); // stride < a row
    EXPECT_TRUE(blendFrames(a.data(), b.data(), a.data(), 0, 0, 24, 128));  // nothing to do
}

TEST(FrameBlend, WeightFromTheShareDone) {
    struct Case {
        double share;
        uint32_t weight;
    };
    const Case cases[] = {{-1.0, 0},    {0.0, 0},   {0.25, 64}, {0.5, 128},
                          {0.999, 256}, {1.0, 256}, {7.0, 256}};
    for (const Case& c : cases)
        EXPECT_EQ(blendWeight(c.share), c.weight) << c.share;
}

} // namespace
