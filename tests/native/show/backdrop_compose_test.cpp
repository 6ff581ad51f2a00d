// Background Style "Blurred Picture": the worker makes the backdrop of a still
// picture prepared for its view (prepareBackdrop), and composing draws it in
// the bars beside the picture instead of the background colour or the eyedrop.
#include "engine/show/image_compose.h"
#include "imaging/backdrop.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kViewW = 160;
constexpr uint32_t kViewH = 90;
constexpr uint32_t kCustom = 0x00FF00FF; // magenta, in no picture below

// A picture of one colour with a faint pattern (every pixel within 8 of it),
// so that its blurred copy is that colour darkened.
Image picture(uint32_t w, uint32_t h, RgbQuad colour) {
    Image image;
    image.create(w, h, 24);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            const auto d = static_cast<uint8_t>((x + 2 * y) % 8);
            p[0] = static_cast<uint8_t>(colour.blue - d);
            p[1] = static_cast<uint8_t>(colour.green - d);
            p[2] = static_cast<uint8_t>(colour.red - d);
        }
    }
    return image;
}

ComposeParams params(int32_t size) {
    ComposeParams p;
    p.viewWidth = kViewW;
    p.viewHeight = kViewH;
    p.size = size;
    p.resample = 2;
    p.alignment = kAlignmentCenterMiddle;
    p.background = kCustom;
    p.eyedrop = true; // "Blurred Picture" is stored as the eyedrop
    p.prepared = true;
    return p;
}

uint8_t darkened(uint8_t c) {
    return static_cast<uint8_t>((c * kBackdropBrightness + 128) >> 8);
}

bool near(int a, int b, int by) {
    return std::abs(a - b) <= by;
}

struct BarsCase {
    const char* what;
    uint32_t imageW, imageH;
    int32_t size;
    // A pixel in a bar and one in the picture, in the view.
    uint32_t barX, barY, insideX, insideY;
};

const BarsCase kBars[] = {
    {"portrait fitted: bars left and right", 300, 400, 1, 5, 45, 80, 45},
    {"wide panorama fitted: bars above and below", 800, 200, 1, 80, 3, 80, 45},
    {"small original: bars all round", 40, 30, 0, 2, 2, 80, 45},
    {"half size: bars all round", 320, 180, 6, 150, 85, 80, 45},
};

TEST(BackdropCompose, BarsHoldTheDarkenedPictureNotTheBackgroundColour) {
    const RgbQuad colour{200, 120, 60, 0}; // blue, green, red
    for (const BarsCase& c : kBars) {
        SCOPED_TRACE(c.what);
        const ComposeParams p = params(c.size);
        Image image = picture(c.imageW, c.imageH, colour);
        prepareImage(image, p);
        Image backdrop;
        ASSERT_TRUE(prepareBackdrop(image, p, backdrop));
        ASSERT_EQ(backdrop.width(), kViewW);
        ASSERT_EQ(backdrop.height(), kViewH);
        ComposeParams withBackdrop = p;
        withBackdrop.backdrop = &backdrop;
        ComposeParams plain = p;
        plain.eyedrop = false;
        Image copy = image.clone();
        ComposeResult blurred, custom;
        ASSERT_TRUE(composeImage(image, withBackdrop, nullptr, blurred));
        ASSERT_TRUE(composeImage(copy, plain, nullptr, custom));

        // Every pixel outside the picture is the darkened picture: none is the
        // custom colour, each is darker than every picture pixel.
        const ImagePlacement at = blurred.position;
        const ImageSize drawn = blurred.drawnSize;
        size_t bars = 0;
        for (uint32_t y = 0; y < kViewH; ++y) {
            for (uint32_t x = 0; x < kViewW; ++x) {
                const bool inside = static_cast<int64_t>(x) >= at.x && x < at.x + drawn.width &&
                                    static_cast<int64_t>(y) >= at.y && y < at.y + drawn.height;
                const RgbQuad got = blurred.picture.pixelColor(x, y);
                if (inside) {
                    // The picture itself is as without the backdrop.
                    const RgbQuad want = custom.picture.pixelColor(x, y);
                    ASSERT_TRUE(got.red == want.red && got.green == want.green &&
                                got.blue == want.blue)
                        << x << "," << y;
                    continue;
                }
                ++bars;
                ASSERT_TRUE(near(got.red, darkened(colour.red), 4) &&
                            near(got.green, darkened(colour.green), 4) &&
                            near(got.blue, darkened(colour.blue), 4))
                    << x << "," << y << ": " << int(got.red) << " " << int(got.green) << " "
                    << int(got.blue);
            }
        }
        EXPECT_GT(bars, 0u);
        const RgbQuad bar = blurred.picture.pixelColor(c.barX, c.barY);
        const RgbQuad plainBar = custom.picture.pixelColor(c.barX, c.barY);
        EXPECT_EQ(uint32_t{plainBar.red} | uint32_t{plainBar.green} << 8 |
                      uint32_t{plainBar.blue} << 16,
                  kCustom);
        EXPECT_LT(bar.red + bar.green + bar.blue,
                  (colour.red + colour.green + colour.blue - 3 * 8) / 2);
        const RgbQuad inside = blurred.picture.pixelColor(c.insideX, c.insideY);
        EXPECT_TRUE(near(inside.red, colour.red, 8) && near(inside.blue, colour.blue, 8));
    }
}

TEST(BackdropCompose, NoBackdropWhereNothingIsLeftBeside) {
    struct Case {
        const char* what;
        uint32_t imageW, imageH;
        int32_t size;
        bool paletteDisplay;
    };
    const Case cases[] = {
        {"the view's own shape, fitted", 320, 180, 1, false},
        {"original larger than the view: fitted, same shape", 480, 270, 0, false},
        {"tiled", 30, 20, 7, false},
        {"a palette display keeps its background black", 300, 400, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposeParams p = params(c.size);
        p.paletteDisplay = c.paletteDisplay;
        Image image = picture(c.imageW, c.imageH, {30, 160, 90, 0});
        prepareImage(image, p);
        Image backdrop = picture(4, 4, {1, 2, 3, 0});
        EXPECT_FALSE(prepareBackdrop(image, p, backdrop));
        EXPECT_FALSE(backdrop.isValid());
    }
}

TEST(BackdropCompose, APictureThatFillsTheViewIsUnchangedByABackdrop) {
    // Even with a backdrop at hand (a pane of the same size), a picture that
    // covers the view shows nothing of it.
    const ComposeParams p = params(1);
    Image wide = picture(320, 180, {30, 160, 90, 0});
    Image portrait = picture(300, 400, {200, 40, 40, 0});
    prepareImage(portrait, p);
    Image backdrop;
    ASSERT_TRUE(prepareBackdrop(portrait, p, backdrop));
    Image a = wide.clone(), b = wide.clone();
    ComposeParams with = p;
    with.backdrop = &backdrop;
    ComposeResult plain, backed;
    ASSERT_TRUE(composeImage(a, p, nullptr, plain));
    ASSERT_TRUE(composeImage(b, with, nullptr, backed));
    for (uint32_t y = 0; y < kViewH; ++y)
        ASSERT_EQ(0, std::memcmp(plain.picture.row(y), backed.picture.row(y), kViewW * 3)) << y;
}

TEST(BackdropCompose, ABackdropOfAnotherSizeOrOnAPaletteDisplayIsNotDrawn) {
    ComposeParams p = params(1);
    p.eyedrop = false;
    Image other = picture(kViewW / 2, kViewH, {10, 10, 10, 0});
    p.backdrop = &other;
    EXPECT_FALSE(usesBackdrop(p));
    Image image = picture(300, 400, {200, 40, 40, 0});
    ComposeResult result;
    ASSERT_TRUE(composeImage(image, p, nullptr, result));
    const RgbQuad corner = result.picture.pixelColor(0, 0);
    EXPECT_EQ(uint32_t{corner.red} | uint32_t{corner.green} << 8 | uint32_t{corner.blue} << 16,
              kCustom);

    Image fits = picture(kViewW, kViewH, {10, 10, 10, 0});
    p.backdrop = &fits;
    EXPECT_TRUE(usesBackdrop(p));
    p.paletteDisplay = true;
    EXPECT_FALSE(usesBackdrop(p));
}

TEST(BackdropCompose, ThePlainCopyLeavesTheBarsToTheBackdrop) {
    // placePreparedImage (the window's plain copy) takes no eyedrop draws when
    // the backdrop fills the bars; its placement is the composed one's.
    ComposeParams p = params(1);
    Image image = picture(300, 400, {200, 120, 60, 0});
    prepareImage(image, p);
    Image backdrop;
    ASSERT_TRUE(prepareBackdrop(image, p, backdrop));
    p.backdrop = &backdrop;
    LcgRandom random(7);
    PreparedPlacement place;
    ASSERT_TRUE(placePreparedImage(image, p, &random, place));
    EXPECT_EQ(random.next(), LcgRandom(7).next());
    ComposeResult composed;
    ASSERT_TRUE(composeImage(image, p, nullptr, composed));
    EXPECT_EQ(place.position.x, composed.position.x);
    EXPECT_EQ(place.size.width, composed.drawnSize.width);
}

} // namespace
