#include "imaging/backdrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// A portrait picture: the left half red, the right half blue, with a hard edge.
Image splitPortrait(uint32_t bpp) {
    Image image;
    EXPECT_TRUE(image.create(300, 400, bpp));
    if (bpp == 8) {
        ColorTable table{};
        table[1] = {0, 0, 255, 0}; // red
        table[2] = {255, 0, 0, 0}; // blue
        image.setColorTable(table);
    }
    for (uint32_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < image.width(); ++x) {
            const bool left = x < image.width() / 2;
            if (bpp == 8) {
                p[x] = left ? 1 : 2;
            } else {
                p[x * 3 + 0] = left ? 0 : 255;
                p[x * 3 + 2] = left ? 255 : 0;
            }
        }
    }
    return image;
}

// The backdrop has the view's size, keeps the picture's colours on their own
// side, is darker than the picture and has no hard edge left (blurred), from
// 8-bit and 24-bit pictures alike.
TEST(Backdrop, FillsTheViewWithADarkBlurredCopy) {
    for (uint32_t bpp : {24u, 8u}) {
        SCOPED_TRACE(bpp);
        const Image picture = splitPortrait(bpp);
        Image backdrop;
        ASSERT_TRUE(makeBlurredBackdrop(picture, 800, 450, backdrop));
        ASSERT_EQ(backdrop.width(), 800u);
        ASSERT_EQ(backdrop.height(), 450u);
        ASSERT_EQ(backdrop.bitsPerPixel(), 24u);
        const RgbQuad leftEdge = backdrop.pixelColor(2, 225);
        const RgbQuad rightEdge = backdrop.pixelColor(797, 225);
        EXPECT_GT(leftEdge.red, 60);
        EXPECT_LT(leftEdge.blue, 10);
        EXPECT_GT(rightEdge.blue, 60);
        EXPECT_LT(rightEdge.red, 10);
        int steepest = 0, brightest = 0;
        for (uint32_t y = 0; y < backdrop.height(); y += 7) {
            const uint8_t* p = backdrop.row(y);
            for (uint32_t x = 0; x < backdrop.width(); ++x) {
                brightest = std::max({brightest, int{p[x * 3]}, int{p[x * 3 + 2]}});
                if (x > 0)
                    steepest = std::max(steepest, std::abs(p[x * 3 + 2] - p[x * 3 - 1]));
            }
        }
        EXPECT_LE(brightest, static_cast<int>(255 * kBackdropBrightness / 256 + 1));
        EXPECT_LE(steepest, 4); // the picture's edge jumps 255 in one pixel
    }
}

TEST(Backdrop, RefusesEmptyInput) {
    Image empty, out;
    EXPECT_FALSE(makeBlurredBackdrop(empty, 800, 450, out));
    const Image picture = splitPortrait(24);
    EXPECT_FALSE(makeBlurredBackdrop(picture, 0, 450, out));
    EXPECT_FALSE(out.isValid());
    // A view much smaller than the blur's shrink still gives a backdrop.
    ASSERT_TRUE(makeBlurredBackdrop(picture, 3, 2, out));
    EXPECT_EQ(out.width(), 3u);
}

} // namespace
