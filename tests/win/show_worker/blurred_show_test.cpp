// Background Style "Blurred Picture", shown by a copy of kestrel.scr from a
// store packed with defaults.background "blurred": a picture narrower than
// the screen has bars beside it that are neither the custom colour nor black,
// and darker than the picture.
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace harness;
using namespace showtest;

namespace {

constexpr const char* kPublisher = "Kestrel Blur Tests";
constexpr uint32_t kCustom = 0xFF00FF; // 0x00RRGGBB; never in the picture

// A warm, bright picture with a soft pattern, so that its blurred copy is a
// colour of its own.
uint32_t pictureColour(uint32_t x, uint32_t y) {
    const uint32_t r = 200 + (x * 7 + y * 3) % 40, g = 140 + (y * 5) % 60, b = 60 + (x % 30);
    return r << 16 | g << 8 | b;
}

int brightness(uint32_t c) {
    return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF));
}

struct BlurCase {
    const char* what;
    uint32_t width, height;
    const char* motion;
};

// On the 1024x768 screen: a portrait fitted with bars left and right, and a
// picture too tall to move that stays still, with its bars blurred as well.
const BlurCase kCases[] = {
    {"portrait, still", 300, 600, "none"},
    {"too tall to move, gentle motion", 100, 1000, "gentle"},
};

TEST(BlurredShow, BarsBesideAPictureAreItsDarkenedBlurNotTheBackgroundColour) {
    for (const BlurCase& c : kCases) {
        SCOPED_TRACE(c.what);
        PackedShow show(kPublisher, std::string("Blur ") + c.motion);
        ASSERT_TRUE(writeFile(show.dir.path() + "p.bmp",
                              makeImage(c.width, c.height, pictureColour)->encodeBmp()));
        const std::string json =
            "{\"title\": \"" + show.title + "\", \"publisher\": \"" + kPublisher +
            "\", \"defaults\": {\"background\": \"blurred\", \"motion\": \"" + c.motion +
            "\", \"display\": {\"delay\": 6, \"order\": 1}, \"captions\": {\"location\": 0}, "
            "\"images\": {\"size\": 1, \"backgroundColour\": \"#FF00FF\"}}, "
            "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}], "
            "\"items\": [{\"image\": \"p.bmp\"}, {\"image\": \"p.bmp\"}]}";
        ASSERT_TRUE(show.pack(json));
        Process engine;
        ASSERT_TRUE(engine.start(show.engine(), "/s"));
        ASSERT_NE(nextPicture(0), 0u) << "no picture came";
        const RECT screen = screenRect();
        const Pixels shot = readScreen(screen);
        EXPECT_EQ(endWithKey(engine), 0u);

        // The picture is fitted to the screen's height and centred: the bars
        // are the columns left of it and right of it (a margin kept).
        const int fitted =
            static_cast<int>(static_cast<uint64_t>(c.width) * shot.height / c.height);
        const int left = (shot.width - fitted) / 2;
        ASSERT_GT(left, 40);
        long long barSum = 0, pictureSum = 0;
        size_t barPixels = 0, custom = 0, black = 0, picturePixels = 0;
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const uint32_t p = shot.at(x, y);
                if (x < left - 4 || x >= left + fitted + 4) {
                    ++barPixels;
                    barSum += brightness(p);
                    custom += p == kCustom ? 1 : 0;
                    black += p == 0 ? 1 : 0;
                } else if (x >= left + 4 && x < left + fitted - 4) {
                    ++picturePixels;
                    pictureSum += brightness(p);
                }
            }
        }
        ASSERT_GT(barPixels, 0u);
        ASSERT_GT(picturePixels, 0u);
        const double bar = static_cast<double>(barSum) / barPixels;
        const double picture = static_cast<double>(pictureSum) / picturePixels;
        std::printf("%s: bars %.0f, picture %.0f (sum of red, green, blue)\n", c.what, bar,
                    picture);
        EXPECT_EQ(custom, 0u);
        EXPECT_EQ(black, 0u);
        EXPECT_LT(bar, picture * 0.6);
        EXPECT_GT(bar, picture * 0.25);
        // The bars hold the picture's colours: red above green above blue.
        const uint32_t sample = shot.at(left / 2, shot.height / 2);
        EXPECT_GT((sample >> 16) & 0xFF, (sample >> 8) & 0xFF);
        EXPECT_GT((sample >> 8) & 0xFF, sample & 0xFF);
    }
}

} // namespace
