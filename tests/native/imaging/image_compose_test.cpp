#include "engine/show/image_compose.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace {

// A w x h image of one colour (0xRRGGBB), or with a distinct colour per pixel.
Image solid(uint32_t w, uint32_t h, uint32_t colour) {
    Image image;
    image.create(w, h, 24);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(colour);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour >> 16);
        }
    }
    return image;
}

uint32_t at(const Image& image, uint32_t x, uint32_t y) {
    RgbQuad c = image.pixelColor(x, y);
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

TEST(ComposeImage, PlacementTable) {
    struct Case {
        const char* name;
        uint32_t imageW, imageH;
        int32_t size, alignment;
        ImagePlacement position;
        ImageSize drawn;
    };
    // View 80 x 60, background blue.
    const Case cases[] = {
        {"original small centred", 20, 10, 0, 5, {30, 25}, {20, 10}},
        {"original too wide behaves as fit", 160, 40, 0, 5, {0, 20}, {80, 20}},
        {"fit enlarges to two edges", 20, 10, 1, 1, {0, 0}, {80, 40}},
        {"fit bottom right", 10, 20, 1, 9, {50, 0}, {30, 60}},
        {"half size bottom middle", 40, 30, 6, 8, {20, 30}, {40, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = solid(c.imageW, c.imageH, 0xFF8000);
        ComposeParams params;
        params.viewWidth = 80;
        params.viewHeight = 60;
        params.size = c.size;
        params.alignment = c.alignment;
        params.background = 0x00FF0000; // 0x00BBGGRR: blue
        ComposeResult result;
        ASSERT_TRUE(composeImage(image, params, nullptr, result));
        EXPECT_EQ(result.position, c.position);
        EXPECT_EQ(result.drawnSize, c.drawn);
        EXPECT_EQ(image.width(), c.drawn.width); // resampled to the target
        const Image& pic = result.picture;
        ASSERT_EQ(pic.width(), 80u);
        ASSERT_EQ(pic.height(), 60u);
        for (uint32_t y = 0; y < 60; ++y) {
            for (uint32_t x = 0; x < 80; ++x) {
                bool inside =
                    static_cast<int32_t>(x) >= c.position.x && x < c.position.x + c.drawn.width &&
                    static_cast<int32_t>(y) >= c.position.y && y < c.position.y + c.drawn.height;
                ASSERT_EQ(at(pic, x, y), inside ? 0xFF8000u : 0x0000FFu) << x << "," << y;
            }
        }
    }
}

// A 3 x 3 picture of nine unlike colours: enlarging it, sharpening it and
// reducing its colours each give a different result per mode and per order.
Image nineColours() {
    static const uint32_t kColours[9] = {0x102030, 0xF0E0D0, 0x406080, 0x80C040, 0x202020,
                                         0xE0E0E0, 0x00FF80, 0x8000FF, 0x607080};
    Image image;
    image.create(3, 3, 24);
    for (uint32_t i = 0; i < 9; ++i) {
        uint8_t* p = image.row(i / 3) + 3 * (i % 3);
        p[0] = static_cast<uint8_t>(kColours[i]);
        p[1] = static_cast<uint8_t>(kColours[i] >> 8);
        p[2] = static_cast<uint8_t>(kColours[i] >> 16);
    }
    return image;
}

std::vector<uint32_t> pixelsOf(const Image& image) {
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            out.push_back(at(image, x, y));
        }
    }
    return out;
}

// The image library's steps, one at a time.
void resampleTo(Image& image, uint32_t w, uint32_t h, int32_t resample) {
    if (resample == 1) {
        ASSERT_TRUE(image.resample(w, h, ResampleMode::Nearest));
    } else if (resample == 2) {
        ASSERT_TRUE(image.resample(w, h, ResampleMode::Interpolate));
    }
}
void sharpen(Image& image, int32_t level) {
    SharpenKernel kernel;
    ASSERT_TRUE(sharpenKernel(level, kernel));
    ASSERT_TRUE(image.filter(kernel.weights, kernel.divisor, 0));
}

TEST(ComposeImage, ResampleModes) {
    // 3 x 3 fitted into a 9 x 9 view: enlarged three times.
    struct Case {
        int32_t resample;
        uint32_t imageW; // after composing
        bool onlySourceColours;
    };
    const Case cases[] = {{0, 3, true}, {1, 9, true}, {2, 9, false}};
    const std::vector<uint32_t> source = pixelsOf(nineColours());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "resample " << c.resample);
        Image image = nineColours();
        ComposeParams params;
        params.viewWidth = 9;
        params.viewHeight = 9;
        params.size = kSizeFit;
        params.resample = c.resample;
        ComposeResult result;
        ASSERT_TRUE(composeImage(image, params, nullptr, result));
        EXPECT_EQ(result.drawnSize, (ImageSize{9, 9}));
        // "None" keeps the image as decoded; the others resample it in place
        // exactly as the library's mode of that name does.
        EXPECT_EQ(image.width(), c.imageW);
        Image expected = nineColours();
        resampleTo(expected, 9, 9, c.resample);
        EXPECT_EQ(pixelsOf(image), pixelsOf(expected));
        bool onlySource = true;
        for (uint32_t y = 0; y < 9; ++y) {
            for (uint32_t x = 0; x < 9; ++x) {
                const uint32_t got = at(result.picture, x, y);
                onlySource = onlySource && std::count(source.begin(), source.end(), got) > 0;
                // The drawing stretches what it is given: 1:1 after resampling,
                // three times over with "None".
                ASSERT_EQ(got, at(image, x * image.width() / 9, y * image.height() / 9))
                    << x << "," << y;
            }
        }
        EXPECT_EQ(onlySource, c.onlySourceColours);
    }
}

TEST(ComposeImage, StepsRunInOrder) {
    // Resample, then sharpen, then the eyedrop (or, on a palette display, the
    // colour reduction); then the drawing. The expected image runs the
    // library's operations in that order; each case also checks that the
    // wrong order would have shown.
    struct Case {
        const char* name;
        int32_t resample;
        bool paletteDisplay, uniform;
    };
    const Case cases[] = {
        {"none", 0, false, false},
        {"nearest", 1, false, false},
        {"interpolation", 2, false, false},
        {"interpolation, halftone", 2, true, true},
        {"nearest, optimized", 1, true, false},
    };
    constexpr int32_t kLevel = 4; // "Medium": 1.8 x centre - 0.2 x each neighbour
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An 11 x 9 view: the 9 x 9 target at x = 1, a background column
        // each side.
        ComposeParams params;
        params.viewWidth = 11;
        params.viewHeight = 9;
        params.size = kSizeFit;
        params.resample = c.resample;
        params.sharpen = kLevel;
        params.eyedrop = true;
        params.background = 0x00010203;
        params.paletteDisplay = c.paletteDisplay;
        params.uniformPalette = c.uniform;
        ScriptedRandom random({7, 5}); // eyedrop: y = 7, then x = 5 (modulo the image size)
        Image image = nineColours();
        ComposeResult result;
        ASSERT_TRUE(composeImage(image, params, &random, result));

        Image expected = nineColours();
        resampleTo(expected, 9, 9, c.resample);
        Image unsharpened = expected.clone();
        sharpen(expected, kLevel);
        Image sharpenedFirst = nineColours();
        sharpen(sharpenedFirst, kLevel);
        resampleTo(sharpenedFirst, 9, 9, c.resample);
        if (c.resample != 0) {
            EXPECT_NE(pixelsOf(sharpenedFirst), pixelsOf(expected)) << "fixture";
        }
        EXPECT_NE(pixelsOf(unsharpened), pixelsOf(expected)) << "fixture";

        uint32_t edge = 0; // the colour of the columns beside the image
        if (c.paletteDisplay) {
            ColorTable table = halftoneColorTable();
            if (!c.uniform) {
                std::vector<RgbQuad> colours;
                ASSERT_TRUE(octreeQuantize(expected, 216, colours));
                table = ColorTable{};
                std::copy(colours.begin(), colours.end(), table.begin());
            }
            ASSERT_TRUE(expected.reduceTo8Bits(table, true));
            EXPECT_EQ(result.palette, table);
            EXPECT_EQ(image.bitsPerPixel(), 8u);
            edge = 0; // black whatever the background and the eyedrop say
        } else {
            const uint32_t x = 5 % expected.width();
            const uint32_t y = 7 % expected.height();
            edge = at(expected, x, y);
            EXPECT_NE(edge, at(unsharpened, x, y)) << "fixture";
        }
        EXPECT_EQ(pixelsOf(image), pixelsOf(expected));
        for (uint32_t y = 0; y < 9; ++y) {
            EXPECT_EQ(at(result.picture, 0, y), edge) << y;
            EXPECT_EQ(at(result.picture, 10, y), edge) << y;
            for (uint32_t x = 0; x < 9; ++x) {
                ASSERT_EQ(at(result.picture, x + 1, y),
                          at(expected, x * expected.width() / 9, y * expected.height() / 9))
                    << x << "," << y;
            }
        }
    }
}

TEST(ComposeImage, TileCutsAtTheEdgesWithoutResampling) {
    Image image;
    image.create(3, 2, 24);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 3; ++x) {
            image.row(y)[3 * x] = static_cast<uint8_t>(10 * x + y);
        }
    }
    ComposeParams params;
    params.viewWidth = 7;
    params.viewHeight = 5;
    params.size = kSizeTile;
    params.sharpen = 0;
    ComposeResult result;
    ASSERT_TRUE(composeImage(image, params, nullptr, result));
    EXPECT_EQ(image.width(), 3u);
    for (uint32_t y = 0; y < 5; ++y) {
        for (uint32_t x = 0; x < 7; ++x) {
            EXPECT_EQ(result.picture.pixelColor(x, y).blue, 10 * (x % 3) + (y % 2));
        }
    }
}

TEST(ComposeImage, EyedropTakesAColourOfTheResampledImage) {
    // Left half red, right half green; y is drawn first, then x.
    Image image = solid(4, 4, 0xFF0000);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 2; x < 4; ++x) {
            image.row(y)[3 * x + 1] = 255;
            image.row(y)[3 * x + 2] = 0;
        }
    }
    ComposeParams params;
    params.viewWidth = 40;
    params.viewHeight = 20;
    params.size = kSizeFit; // 20 x 20 at x = 10
    params.eyedrop = true;
    params.background = 0x00FFFFFF;
    ComposeResult result;
    // The eyedrop reads (x = 15 % 20, y = 3 % 20) of the 20 x 20 image: green.
    ScriptedRandom random({3, 15});
    ASSERT_TRUE(composeImage(image, params, &random, result));
    EXPECT_EQ(at(result.picture, 0, 0), 0x00FF00u);
    EXPECT_EQ(at(result.picture, 39, 19), 0x00FF00u);
    EXPECT_EQ(at(result.picture, 10, 0), 0xFF0000u);
}

TEST(ComposeImage, PaletteDisplayReducesAndKeepsBlack) {
    for (bool uniform : {true, false}) {
        SCOPED_TRACE(uniform ? "halftone" : "optimized");
        Image image;
        image.create(16, 16, 24);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                uint8_t* p = image.row(y) + 3 * x;
                p[0] = static_cast<uint8_t>(x * 16);
                p[1] = static_cast<uint8_t>(y * 16);
                p[2] = 200;
            }
        }
        ComposeParams params;
        params.viewWidth = 32;
        params.viewHeight = 16;
        params.size = kSizeOriginal;
        params.paletteDisplay = true;
        params.uniformPalette = uniform;
        params.eyedrop = true;          // ignored on a palette display
        params.background = 0x00FFFFFF; // ignored too: black
        ComposeResult result;
        ScriptedRandom random({1});
        ASSERT_TRUE(composeImage(image, params, &random, result));
        EXPECT_EQ(image.bitsPerPixel(), 8u);
        EXPECT_EQ(result.optimizedPaletteBuilt, !uniform);
        std::set<uint32_t> table;
        for (const RgbQuad& c : result.palette) {
            table.insert((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
        }
        EXPECT_EQ(at(result.picture, 0, 0), 0u);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 8; x < 24; ++x) {
                ASSERT_TRUE(table.count(at(result.picture, x, y))) << x << "," << y;
            }
        }
    }
}

TEST(ComposeImage, UsesTheScreensHalftoneTableWhenGiven) {
    ColorTable screen{}; // black, and white in entry 1
    screen[1] = {255, 255, 255, 0};
    Image image = solid(8, 8, 0xE0E0E0);
    ComposeParams params;
    params.viewWidth = 8;
    params.viewHeight = 8;
    params.paletteDisplay = true;
    params.preview = true;
    params.halftone = &screen;
    ComposeResult result;
    ASSERT_TRUE(composeImage(image, params, nullptr, result));
    EXPECT_EQ(result.palette, screen);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            uint32_t c = at(result.picture, x, y);
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << std::hex << c;
        }
    }
}

TEST(ComposeImage, NoImageGivesTheBackground) {
    Image none;
    ComposeParams params;
    params.viewWidth = 4;
    params.viewHeight = 4;
    params.background = 0x00332211;
    ComposeResult result;
    ASSERT_TRUE(composeImage(none, params, nullptr, result));
    EXPECT_EQ(at(result.picture, 3, 3), 0x112233u);
    params.viewWidth = 0;
    EXPECT_FALSE(composeImage(none, params, nullptr, result));
}

TEST(ComposeImage, DecodeHintOnlyWhereThePictureIsTheSame) {
    ComposeParams params;
    params.viewWidth = 1920;
    params.viewHeight = 1080;
    struct Case {
        int32_t size, resample;
        bool hinted;
    };
    const Case cases[] = {{1, 2, true},  {0, 2, true},  {6, 2, true},
                          {7, 2, false}, {1, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        params.size = c.size;
        params.resample = c.resample;
        DecodeHint hint = composeDecodeHint(params);
        EXPECT_EQ(hint.boxWidth != 0, c.hinted) << c.size << " " << c.resample;
    }
}

TEST(ComposeImage, APictureThatWillMoveIsDecodedLargeEnoughToCoverItsZoom) {
    // A 480x270 view: still, a 1600x1200 photo is read at a quarter (400x300
    // holds the 360x270 it is shown at); to move with Gentle motion it must
    // cover 555x312 and is read at half. A panorama too long to move is read
    // as a still one is, at an eighth.
    struct Case {
        uint32_t w, h;
        MotionStyle motion;
        uint32_t decodedWidth;
    };
    const Case cases[] = {{1600, 1200, MotionStyle::None, 400},
                          {1600, 1200, MotionStyle::Gentle, 800},
                          {1600, 1200, MotionStyle::Lively, 800},
                          {4000, 500, MotionStyle::None, 500},
                          {4000, 500, MotionStyle::Gentle, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " motion " << static_cast<int>(c.motion));
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(encodeJpeg(solid(c.w, c.h, 0x406080), 80, jpeg));
        ComposeParams params;
        params.viewWidth = 480;
        params.viewHeight = 270;
        params.size = kSizeFit;
        params.resample = 2; // interpolation
        params.motion = c.motion;
        Image image;
        ASSERT_TRUE(image.decode(jpeg.data(), jpeg.size(), kFormatJpeg, composeDecodeHint(params)));
        EXPECT_EQ(image.width(), c.decodedWidth);
        if (c.motion != MotionStyle::None && c.w < 2000) {
            ImageSize prepared{};
            ASSERT_TRUE(motionPreparedSize(c.w, c.h, 480, 270, c.motion, prepared));
            EXPECT_GE(image.width(), prepared.width);
            EXPECT_GE(image.height(), prepared.height);
        }
    }
}

TEST(Thumbnail, FittedIntoTheCellAndEncodedAsJpeg) {
    struct Case {
        uint32_t sourceW, sourceH, areaW, areaH;
        ImageSize size;
    };
    // 300 x 214 in 63 x 44: 63 / 300 * 214 = 44.94, truncated to 44, fills the cell.
    for (const Case& c : {Case{200, 100, 63, 44, {63, 31}}, Case{200, 100, 92, 83, {92, 46}},
                          Case{300, 214, 63, 44, {63, 44}}}) {
        SCOPED_TRACE(testing::Message()
                     << c.sourceW << "x" << c.sourceH << " in " << c.areaW << "x" << c.areaH);
        Image source = solid(c.sourceW, c.sourceH, 0x2080C0);
        std::vector<uint8_t> bmp = source.encodeBmp();
        std::vector<uint8_t> jpeg;
        ASSERT_TRUE(makeThumbnail(bmp.data(), bmp.size(), c.areaW, c.areaH, jpeg));
        ASSERT_EQ(detectImageFormat(jpeg.data(), jpeg.size()), kFormatJpeg);
        Image thumb;
        ASSERT_TRUE(thumb.decode(jpeg.data(), jpeg.size(), kFormatJpeg));
        EXPECT_EQ((ImageSize{thumb.width(), thumb.height()}), c.size);
        RgbQuad mid = thumb.pixelColor(10, 10);
        EXPECT_NEAR(mid.red, 0x20, 3);
        EXPECT_NEAR(mid.green, 0x80, 3);
        EXPECT_NEAR(mid.blue, 0xC0, 3);
    }
    std::vector<uint8_t> jpeg;
    const uint8_t junk[16] = {};
    EXPECT_FALSE(makeThumbnail(junk, sizeof junk, 63, 44, jpeg));
}

TEST(PlacePicture, FitCentresStretchFills) {
    EXPECT_EQ(placePicture(200, 100, 100, 100, true).position, (ImagePlacement{0, 25}));
    EXPECT_EQ(placePicture(200, 100, 100, 100, true).size, (ImageSize{100, 50}));
    EXPECT_EQ(placePicture(100, 200, 101, 100, true).position, (ImagePlacement{25, 0}));
    EXPECT_EQ(placePicture(200, 100, 100, 100, false).size, (ImageSize{100, 100}));
    EXPECT_EQ(placePicture(200, 100, 100, 100, false).position, (ImagePlacement{0, 0}));
}

TEST(HalftoneTable, CubeAndSystemColours) {
    const ColorTable& t = halftoneColorTable();
    std::set<uint32_t> colours;
    for (const RgbQuad& c : t) {
        colours.insert((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
    }
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                EXPECT_TRUE(colours.count(
                    static_cast<uint32_t>((r * 0x33) << 16 | (g * 0x33) << 8 | b * 0x33)));
            }
        }
    }
    EXPECT_EQ(t[0], (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(t[255], (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(t[7], (RgbQuad{0xC0, 0xC0, 0xC0, 0}));
}

TEST(MotionPreparation, SizeCoversTheViewEnlargedByTheFarthestZoomWithinTheCap) {
    struct Case {
        const char* what;
        uint32_t pw, ph, vw, vh;
        MotionStyle style;
        bool moves;
        uint32_t width, height;
    };
    const Case cases[] = {
        // 1/sqrt(0.75) = 1.1547: the view-shaped picture 2217 x 1247.
        {"view's shape, Gentle", 4000, 2250, 1920, 1080, MotionStyle::Gentle, true, 2217, 1247},
        // 1/sqrt(0.5) = 1.414: 2715 x 1527, within 3x the view's pixels.
        {"view's shape, Lively", 4000, 2250, 1920, 1080, MotionStyle::Lively, true, 2715, 1527},
        // A small picture is enlarged to the same size.
        {"small picture, Gentle", 640, 360, 1920, 1080, MotionStyle::Gentle, true, 2217, 1247},
        // A portrait on a wide view covers its width (1920 x 2880, 2.67 times
        // the view's pixels); enlarged by 1.1547 it would be 3.56 times: the
        // cap holds it at 3 times.
        {"portrait 2:3, Gentle", 2000, 3000, 1920, 1080, MotionStyle::Gentle, true, 2036, 3055},
        // A panorama 2.9 times the view's shape: its cover is 2.9 times the
        // view's pixels and the cap keeps it just above.
        {"panorama within the limit", 5155, 1000, 1920, 1080, MotionStyle::Lively, true, 5663,
         1099},
        {"panorama beyond the limit", 6000, 1000, 1920, 1080, MotionStyle::Gentle, false, 0, 0},
        {"tall strip beyond the limit", 1000, 6000, 1920, 1080, MotionStyle::Gentle, false, 0, 0},
        {"motion None", 4000, 2250, 1920, 1080, MotionStyle::None, false, 0, 0},
        {"empty picture", 0, 2250, 1920, 1080, MotionStyle::Gentle, false, 0, 0},
        {"empty view", 4000, 2250, 0, 1080, MotionStyle::Gentle, false, 0, 0},
    };
    for (const Case& c : cases) {
        ImageSize size{};
        ASSERT_EQ(motionPreparedSize(c.pw, c.ph, c.vw, c.vh, c.style, size), c.moves) << c.what;
        if (!c.moves)
            continue;
        EXPECT_NEAR(size.width, c.width, 1.0) << c.what;
        EXPECT_NEAR(size.height, c.height, 1.0) << c.what;
        // Always covers the view, never more than the cap (plus rounding).
        EXPECT_GE(size.width, c.vw) << c.what;
        EXPECT_GE(size.height, c.vh) << c.what;
        const double ratio = static_cast<double>(size.width) * size.height / (1.0 * c.vw * c.vh);
        EXPECT_LE(ratio, kMotionPixelsPerView + 0.01) << c.what;
    }
}

TEST(MotionPreparation, FirstFrameIsThePathsStartWindowAndThePictureIsScaled) {
    // Left half red, right half blue: the first frame shows where the path starts.
    Image picture;
    ASSERT_TRUE(picture.create(400, 300, 24));
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 400; ++x) {
            uint8_t* p = picture.row(y) + 3 * x;
            p[0] = x < 200 ? 0 : 255;
            p[1] = static_cast<uint8_t>(y);
            p[2] = x < 200 ? 255 : 0;
        }
    ComposeParams params;
    params.viewWidth = 160;
    params.viewHeight = 120;
    MotionPath path;
    Image first;
    ASSERT_TRUE(prepareMotion(picture, params, MotionStyle::Gentle, 0, 0.3, 8000, path, first));
    ImageSize expected{};
    ASSERT_TRUE(motionPreparedSize(400, 300, 160, 120, MotionStyle::Gentle, expected));
    EXPECT_EQ(picture.width(), expected.width);
    EXPECT_EQ(picture.height(), expected.height);
    ASSERT_EQ(first.width(), 160u);
    ASSERT_EQ(first.height(), 120u);
    const MotionRect start = motionWindowAt(path, picture.width(), picture.height(), 0.0);
    // The frame's rows are the start window's (the green ramp follows the
    // picture's rows), and every pixel blends only the picture's two colours.
    for (uint32_t fy : {0u, 60u, 119u})
        for (uint32_t fx : {0u, 80u, 159u}) {
            const double sx = start.x + (fx + 0.5) * start.width / 160.0 - 0.5;
            const double sy = start.y + (fy + 0.5) * start.height / 120.0 - 0.5;
            const RgbQuad want = picture.pixelColor(static_cast<uint32_t>(std::lround(sx)),
                                                    static_cast<uint32_t>(std::lround(sy)));
            const RgbQuad got = first.pixelColor(fx, fy);
            EXPECT_NEAR(got.red + got.blue, 255, 2) << fx << "," << fy;
            EXPECT_NEAR(got.green, want.green, 4) << fx << "," << fy;
        }
    // A picture too long for the view stays as it was.
    Image strip;
    ASSERT_TRUE(strip.create(1000, 100, 24));
    EXPECT_FALSE(prepareMotion(strip, params, MotionStyle::Gentle, 0, 0.3, 8000, path, first));
    EXPECT_EQ(strip.width(), 1000u);
}

} // namespace
