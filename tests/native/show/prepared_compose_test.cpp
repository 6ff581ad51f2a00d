// Composing in two halves (prepareImage on the worker, then composeImage or a
// plain copy by placePreparedImage on the window's thread) gives the picture
// that composing in one go gives.
#include "engine/show/image_compose.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every pixel a colour of its own, so that any shift, scale or filter shows.
Image pattern(uint32_t w, uint32_t h) {
    Image image;
    image.create(w, h, 24);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<uint8_t>(x * 5 ^ y * 29);
            p[2] = static_cast<uint8_t>(x * y + 7);
        }
    }
    return image;
}

std::vector<uint8_t> pixels(const Image& image) {
    std::vector<uint8_t> all;
    for (uint32_t y = 0; y < image.height(); ++y)
        all.insert(all.end(), image.row(y), image.row(y) + 3 * image.width());
    return all;
}

struct Case {
    const char* name;
    uint32_t imageW, imageH;
    int32_t size, resample, sharpen, alignment;
    bool eyedrop, paletteDisplay, uniform;
    bool plainCopy; // placePreparedImage takes it
};

// View 96 x 64.
const Case kCases[] = {
    {"fit, interpolated, sharpened", 300, 150, 1, 2, 3, 5, false, false, false, true},
    {"fit enlarging, nearest", 30, 40, 1, 1, 0, 9, false, false, false, true},
    {"original small, random alignment", 40, 30, 0, 2, 2, 0, false, false, false, true},
    {"original too large, eyedrop", 200, 100, 0, 2, 1, 5, true, false, false, true},
    {"random alignment and eyedrop", 120, 200, 1, 2, 4, 0, true, false, false, true},
    {"half size", 80, 60, 6, 2, 7, 8, false, false, false, true},
    {"no resampling: drawn stretched", 300, 150, 1, 0, 2, 5, false, false, false, false},
    {"tile", 20, 15, 7, 2, 3, 5, false, false, false, false},
    {"palette display, uniform", 300, 150, 1, 2, 2, 5, false, true, true, false},
    {"palette display, optimized", 300, 150, 1, 2, 2, 5, false, true, false, false},
};

ComposeParams paramsOf(const Case& c) {
    ComposeParams params;
    params.viewWidth = 96;
    params.viewHeight = 64;
    params.size = c.size;
    params.resample = c.resample;
    params.sharpen = c.sharpen;
    params.alignment = c.alignment;
    params.background = 0x00336699;
    params.eyedrop = c.eyedrop;
    params.paletteDisplay = c.paletteDisplay;
    params.uniformPalette = c.uniform;
    return params;
}

// One case two ways, both random sources seeded with `seed`: `expected` is the
// pattern composed in one go, `split` a second copy prepared as the worker
// prepares it, to be finished with `onWindow` as the window does.
struct TwoWays {
    ComposeParams params;
    ComposeParams onWindow;
    Image whole;
    Image split;
    LcgRandom randomWhole;
    LcgRandom randomSplit;
    ComposeResult expected;
    TwoWays(const Case& c, uint32_t seed)
        : params(paramsOf(c)), onWindow(params), whole(pattern(c.imageW, c.imageH)),
          split(pattern(c.imageW, c.imageH)), randomWhole(seed), randomSplit(seed) {
        onWindow.prepared = true;
    }
};

void composeTwoWays(TwoWays& t) {
    ASSERT_TRUE(composeImage(t.whole, t.params, &t.randomWhole, t.expected));
    prepareImage(t.split, t.params);
}

TEST(PreparedCompose, SameResultAsComposingInOneGo) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TwoWays t(c, 7);
        ASSERT_NO_FATAL_FAILURE(composeTwoWays(t));
        auto& [params, onWindow, whole, split, randomWhole, randomSplit, expected] = t;
        ComposeResult actual;
        ASSERT_TRUE(composeImage(split, onWindow, &randomSplit, actual));

        EXPECT_EQ(actual.position, expected.position);
        EXPECT_EQ(actual.drawnSize, expected.drawnSize);
        EXPECT_EQ(actual.palette, expected.palette);
        EXPECT_EQ(actual.optimizedPaletteBuilt, expected.optimizedPaletteBuilt);
        EXPECT_EQ(pixels(actual.picture), pixels(expected.picture));
        // The same random draws were taken.
        EXPECT_EQ(randomSplit.next(), randomWhole.next());
    }
}

TEST(PreparedCompose, PlainCopyGivesTheSamePicture) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TwoWays t(c, 11);
        ASSERT_NO_FATAL_FAILURE(composeTwoWays(t));
        auto& [params, onWindow, whole, split, randomWhole, randomSplit, expected] = t;
        PreparedPlacement place;
        ASSERT_EQ(placePreparedImage(split, onWindow, &randomSplit, place), c.plainCopy);
        if (!c.plainCopy) {
            // Nothing was drawn: composeImage still has all of its draws.
            EXPECT_EQ(randomSplit.next(), LcgRandom(11).next());
            continue;
        }
        // What the window does: fill with the background, copy the image 1:1.
        Image picture;
        ASSERT_TRUE(picture.create(params.viewWidth, params.viewHeight, 24));
        for (uint32_t y = 0; y < picture.height(); ++y)
            for (uint32_t x = 0; x < picture.width(); ++x) {
                uint8_t* p = picture.row(y) + 3 * x;
                p[0] = static_cast<uint8_t>(place.background >> 16);
                p[1] = static_cast<uint8_t>(place.background >> 8);
                p[2] = static_cast<uint8_t>(place.background);
            }
        ASSERT_EQ(place.size.width, split.width());
        ASSERT_EQ(place.size.height, split.height());
        drawStretched(split, picture, place.position.x, place.position.y, place.size.width,
                      place.size.height);
        EXPECT_EQ(place.position, expected.position);
        EXPECT_EQ(place.size, expected.drawnSize);
        EXPECT_EQ(pixels(picture), pixels(expected.picture));
        EXPECT_EQ(randomSplit.next(), randomWhole.next());
    }
}

TEST(PreparedCompose, UnpreparedImageIsNeverJustCopied) {
    Image image = pattern(96, 64); // already the view's size
    ComposeParams params = paramsOf(kCases[0]);
    PreparedPlacement place;
    EXPECT_FALSE(placePreparedImage(image, params, nullptr, place));
    params.prepared = true;
    EXPECT_TRUE(placePreparedImage(image, params, nullptr, place));
    Image none;
    EXPECT_FALSE(placePreparedImage(none, params, nullptr, place));
}

} // namespace
