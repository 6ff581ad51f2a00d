// The Fade effect in a show run by a copy of kestrel.scr: a red picture fades
// into a blue one through colours of both, paced by time, and with the
// system's animations off every other effect comes as a cut while a fade
// stays. The engine's log (KESTREL_MOTION_LOG) says which effect each picture
// came with and how far each fade frame was.
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr const char* kPublisher = "Kestrel Fade Tests";
constexpr uint32_t kRed = 0xFF0000; // 0x00RRGGBB
constexpr uint32_t kBlue = 0x0000FF;
constexpr int kFadeType = 22;
constexpr int kFadeMs = 4000;

// A red picture, then a blue one, in order, with the given list of effects;
// tiled over the screen unless another Images "Size" is given.
struct FadeStore : PackedShow {
    FadeStore(std::string t, const std::string& effects, int delay = 0, const char* motion = "none",
              int size = 7)
        : PackedShow(kPublisher, std::move(t)) {
        EXPECT_TRUE(writeFile(dir.path() + "red.bmp", solidImage(640, 480, kRed)->encodeBmp()));
        EXPECT_TRUE(writeFile(dir.path() + "blue.bmp", solidImage(640, 480, kBlue)->encodeBmp()));
        const std::string json =
            std::string("{\"title\": \"") + title + "\", \"publisher\": \"" + kPublisher +
            "\", \"defaults\": {\"motion\": \"" + motion +
            "\", \"display\": {\"delay\": " + std::to_string(delay) +
            ", \"order\": 1}, "
            "\"captions\": {\"location\": 0}, \"images\": {\"size\": " +
            std::to_string(size) +
            "}}, "
            "\"effects\": " +
            effects + ", \"items\": [{\"image\": \"red.bmp\"}, {\"image\": \"blue.bmp\"}]}";
        EXPECT_TRUE(pack(json));
        log = dir.path() + "show.log";
        ::SetEnvironmentVariableA("KESTREL_MOTION_LOG", log.c_str());
    }
    ~FadeStore() { ::SetEnvironmentVariableA("KESTREL_MOTION_LOG", nullptr); }
    std::string log;
};

// The effects pane 0's pictures came with, in order.
std::vector<int> effectsShown(const std::string& path) {
    std::vector<int> types;
    for (const std::string& line : logLines(path)) {
        std::istringstream s(line);
        std::string kind;
        int pane = -1, type = -1;
        if ((s >> kind >> pane >> type) && kind == "effect" && pane == 0)
            types.push_back(type);
    }
    return types;
}

struct FadeFrame {
    uint64_t ms;
    double share;
};

// The frames of pane 0's fade number `n` (from 1).
std::vector<FadeFrame> fadeFrames(const std::string& path, int n) {
    std::vector<FadeFrame> frames;
    int effects = 0;
    for (const std::string& line : logLines(path)) {
        std::istringstream s(line);
        std::string kind;
        int pane = -1;
        s >> kind >> pane;
        if (pane != 0)
            continue;
        if (kind == "effect")
            ++effects;
        FadeFrame f{};
        if (kind == "fade" && effects == n && (s >> f.ms >> f.share))
            frames.push_back(f);
    }
    return frames;
}

bool waitFor(const std::function<bool()>& done) {
    return pumpWhileWaiting(done, kShowGuardMs);
}

int red(uint32_t c) {
    return static_cast<int>((c >> 16) & 0xFF);
}
int green(uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
int blue(uint32_t c) {
    return static_cast<int>(c & 0xFF);
}

TEST(Fade, RedFadesIntoBlueThroughColoursOfBothPacedByTime) {
    AnimationSwitch animations(true);
    FadeStore store("Fade Red Blue", "[{\"type\": 22, \"name\": \"Fade\", \"stepDelay\": " +
                                         std::to_string(kFadeMs) + "}]");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    // The second picture's fade has drawn a frame a little way in.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<FadeFrame> f = fadeFrames(store.log, 2);
        return !f.empty() && f.back().share > 0.05;
    }));
    const uint32_t first = centrePixel();
    ASSERT_TRUE(waitFor([&] {
        const std::vector<FadeFrame> f = fadeFrames(store.log, 2);
        return !f.empty() && f.back().share > 0.3;
    }));
    const uint32_t second = centrePixel();
    const std::vector<FadeFrame> during = fadeFrames(store.log, 2);
    ASSERT_FALSE(during.empty());
    ASSERT_LT(during.back().share, 1.0) << "the fade ended before the second screenshot";
    // Between red and blue: both there, nothing else, and more blue later.
    for (const uint32_t c : {first, second}) {
        EXPECT_GT(red(c), 8) << std::hex << c;
        EXPECT_GT(blue(c), 8) << std::hex << c;
        EXPECT_LT(green(c), 8) << std::hex << c;
        EXPECT_NEAR(red(c) + blue(c), 255, 4) << std::hex << c;
    }
    EXPECT_GT(blue(second), blue(first));
    // The fade ends with the blue picture alone (weight 256, which the
    // native tests show gives the new frame exactly).
    ASSERT_TRUE(waitFor([&] {
        const std::vector<FadeFrame> f = fadeFrames(store.log, 2);
        return !f.empty() && f.back().share == 1.0;
    }));
    EXPECT_EQ(endWithKey(engine), 0u);

    // (A third picture may have begun its fade by the time the key came.)
    const std::vector<int> shown = effectsShown(store.log);
    ASSERT_GE(shown.size(), 2u);
    for (const int type : shown)
        EXPECT_EQ(type, kFadeType);
    // The fade's frames: the share grows with the time between them, never
    // by more than a step of kFadeMaxStepMs (50 ms), and ends at 1 after
    // at least the fade's length.
    const std::vector<FadeFrame> frames = fadeFrames(store.log, 2);
    ASSERT_GE(frames.size(), 10u);
    for (size_t i = 1; i < frames.size(); ++i) {
        const double step = frames[i].share - frames[i - 1].share;
        const double byTime = static_cast<double>(frames[i].ms - frames[i - 1].ms) / kFadeMs;
        EXPECT_GE(step, 0.0) << i;
        EXPECT_LE(step, 50.0 / kFadeMs + 2e-4) << i; // the log keeps 4 decimals
        EXPECT_LE(step, byTime + 1e-3) << i;
    }
    EXPECT_DOUBLE_EQ(frames.back().share, 1.0);
    EXPECT_GE(static_cast<double>(frames.back().ms - frames.front().ms),
              (1.0 - frames.front().share) * kFadeMs - 2);
    std::printf("fade of %d ms: %zu frames over %llu ms\n", kFadeMs, frames.size(),
                static_cast<unsigned long long>(frames.back().ms - frames.front().ms));
}

// The kinds of pane 0's log lines after its picture number `n` (from 1) came.
std::vector<std::string> linesAfterEffect(const std::string& path, int n) {
    std::vector<std::string> kinds;
    int effects = 0;
    for (const std::string& line : logLines(path)) {
        std::istringstream s(line);
        std::string kind;
        int pane = -1;
        s >> kind >> pane;
        if (pane != 0)
            continue;
        if (kind == "effect")
            ++effects;
        else if (effects == n)
            kinds.push_back(kind);
    }
    return kinds;
}

TEST(Fade, AMovingPictureMovesFromTheFadesFirstFrameOn) {
    AnimationSwitch animations(true);
    FadeStore store("Fade Moving", "[{\"type\": 22, \"name\": \"Fade\", \"stepDelay\": 600}]", 2,
                    "gentle", 1);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    // The second picture: its fade, then its motion's own frames.
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> kinds = linesAfterEffect(store.log, 2);
        return !kinds.empty() && kinds.back() == "frame";
    }));
    EXPECT_EQ(endWithKey(engine), 0u);
    const std::vector<std::string> kinds = linesAfterEffect(store.log, 2);
    // The motion starts with the fade (before its first frame), the fade's
    // frames draw it, and the motion's frames follow once the fade is over.
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "start");
    const auto firstFrame = std::find(kinds.begin(), kinds.end(), "frame");
    ASSERT_NE(firstFrame, kinds.end());
    EXPECT_GE(std::count(kinds.begin(), firstFrame, "fade"), 5);
    EXPECT_EQ(std::count(firstFrame, kinds.end(), "fade"), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "start"), 1);
    const std::vector<FadeFrame> frames = fadeFrames(store.log, 2);
    ASSERT_FALSE(frames.empty());
    EXPECT_DOUBLE_EQ(frames.back().share, 1.0);
}

TEST(Fade, WithTheSystemsAnimationsOffOtherEffectsAreCutsAndAFadeStays) {
    struct Case {
        bool animations;
        const char* effect;
        int shown;
    };
    // A wipe of one-pixel strips, a second after each: with animations on it
    // would take the whole test.
    const std::string slowWipe =
        "{\"type\": 1, \"name\": \"Slow Wipe\", \"stepDelay\": 1000, \"blockSize\": 1}";
    const std::string fade = "{\"type\": 22, \"name\": \"Fade\", \"stepDelay\": 300}";
    const Case cases[] = {
        {false, slowWipe.c_str(), 0},
        {false, fade.c_str(), kFadeType},
        {true, slowWipe.c_str(), 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animations " << c.animations << ", " << c.effect);
        AnimationSwitch animations(c.animations);
        FadeStore store("Fade Switch " + std::to_string(++n), std::string("[") + c.effect + "]");
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(waitFor([&] { return !effectsShown(store.log).empty(); }));
        EXPECT_EQ(effectsShown(store.log).front(), c.shown);
        if (c.shown == 0) {
            // A cut: the whole picture at once, its left and right edges
            // together (red or blue: the pictures change every 100 ms).
            ASSERT_NE(nextPicture(0), 0u);
            const Pixels shot = readScreen(screenRect());
            const uint32_t left = shot.at(1, shot.height / 2);
            EXPECT_TRUE(left == kRed || left == kBlue) << std::hex << left;
            EXPECT_EQ(shot.at(shot.width - 2, shot.height / 2), left);
            EXPECT_EQ(shot.at(shot.width / 2, shot.height / 2), left);
        }
        EXPECT_EQ(endWithKey(engine), 0u);
    }
}

} // namespace
