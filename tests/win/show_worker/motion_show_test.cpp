// Pictures that move during their hold ("Motion"), shown by a copy of
// kestrel.scr from a store packed with Gentle motion: what the screen shows
// over the hold, and the windows the engine logs for each frame it draws
// (KESTREL_MOTION_LOG).
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr const char* kPublisher = "Kestrel Motion Tests";
constexpr uint32_t kBackground = 0xFF00FF; // 0x00RRGGBB; never in the pattern

// A fine pattern: two-pixel checks whose colours change across the picture,
// no pixel near the background colour.
uint32_t patternColour(uint32_t x, uint32_t y) {
    const bool check = ((x / 2) + (y / 2)) % 2 == 0;
    const uint32_t r = (x * 255 / 639) & 0xFF, g = (y * 255 / 479) & 0xFF;
    return check ? (r << 16 | g << 8 | 0x20) : ((255 - r) << 8 | 0x40);
}

struct MotionStore : PackedShow {
    MotionStore(std::string t, const char* motion) : PackedShow(kPublisher, std::move(t)) {
        EXPECT_TRUE(
            writeFile(dir.path() + "p0.bmp", makeImage(640, 480, patternColour)->encodeBmp()));
        EXPECT_TRUE(
            writeFile(dir.path() + "p1.bmp", makeImage(640, 480, patternColour)->encodeBmp()));
        const std::string json =
            std::string("{\"title\": \"") + title + "\", \"publisher\": \"" + kPublisher +
            "\", \"defaults\": {\"motion\": \"" + motion +
            "\", \"display\": {\"delay\": 6, \"order\": 1}, \"captions\": {\"location\": 0}, "
            "\"images\": {\"size\": 1, \"backgroundStyle\": 0, \"backgroundColour\": "
            "\"#FF00FF\"}}, "
            "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}], "
            "\"items\": [{\"image\": \"p0.bmp\"}, {\"image\": \"p1.bmp\"}]}";
        EXPECT_TRUE(pack(json));
        log = dir.path() + "motion.log";
        ::SetEnvironmentVariableA("KESTREL_MOTION_LOG", log.c_str());
    }
    ~MotionStore() { ::SetEnvironmentVariableA("KESTREL_MOTION_LOG", nullptr); }
    std::string log;
};

struct Frame {
    uint64_t ms;
    double x, y, width, height;
};

bool started(const std::string& path) {
    for (const std::string& line : logLines(path))
        if (line.rfind("start 0", 0) == 0)
            return true;
    return false;
}

// The frames of a pane (the primary's: 0) after its first motion started.
std::vector<Frame> framesOf(const std::string& path, int wanted = 0) {
    std::vector<Frame> frames;
    int starts = 0;
    for (const std::string& line : logLines(path)) {
        std::istringstream s(line);
        std::string kind;
        int pane = -1;
        s >> kind >> pane;
        if (pane != wanted)
            continue;
        if (kind == "start" && ++starts > 1)
            break;
        Frame f{};
        if (kind == "frame" && (s >> f.ms >> f.x >> f.y >> f.width >> f.height))
            frames.push_back(f);
    }
    return frames;
}

bool waitFor(const std::function<bool()>& done) {
    return pumpWhileWaiting(done, kShowGuardMs);
}

// With no window manager on the test display, Wine's X11 driver waits up to
// 2 s for one to withdraw a managed (full-screen) window as it is destroyed.
// Unmanaged windows, for the engines started while this lives, take that
// wait out of the figure, leaving the engine's own way out.
class UnmanagedWindows {
public:
    UnmanagedWindows() {
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_,
                              nullptr) == ERROR_SUCCESS)
            ::RegSetValueExA(key_, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
    }
    ~UnmanagedWindows() {
        if (key_ == nullptr)
            return;
        ::RegDeleteValueA(key_, "Managed");
        ::RegCloseKey(key_);
    }
    UnmanagedWindows(const UnmanagedWindows&) = delete;
    UnmanagedWindows& operator=(const UnmanagedWindows&) = delete;

private:
    static constexpr const char* kKey = "Software\\Wine\\X11 Driver";
    HKEY key_ = nullptr;
};

size_t backgroundPixels(const Pixels& p) {
    size_t n = 0;
    for (uint32_t c : p.data)
        n += c == kBackground ? 1 : 0;
    return n;
}

TEST(Motion, GentlePictureMovesSmoothlyByTimeInsideThePictureAndAKeyEndsItAtOnce) {
    AnimationSwitch animations(true);
    UnmanagedWindows unmanaged;
    MotionStore store("Motion Gentle", "gentle");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_TRUE(waitFor([&] { return started(store.log); }));
    // Screenshots over the hold: each differs from the one before, and the
    // background never shows inside the view (the screen).
    std::vector<Pixels> shots;
    for (int i = 0; i < 3; ++i) {
        ::Sleep(400);
        shots.push_back(readScreen(screenRect()));
        EXPECT_EQ(backgroundPixels(shots.back()), 0u) << "screenshot " << i;
    }
    EXPECT_NE(shots[0].data, shots[1].data);
    EXPECT_NE(shots[1].data, shots[2].data);
    // A key during the motion ends the process within half a second: the
    // window thread answers between frames and the way out is a still
    // show's.
    const std::vector<HWND> windows = topLevelWindows(engine.id());
    const DWORD keyAt = ::GetTickCount();
    for (HWND w : windows)
        ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    auto gone = [&] {
        for (HWND w : windows)
            if (::IsWindow(w) && ::IsWindowVisible(w))
                return false;
        return true;
    };
    while (!gone() && ::GetTickCount() - keyAt < kShowGuardMs)
        ::Sleep(5);
    const DWORD offScreen = ::GetTickCount() - keyAt;
    DWORD code = 99;
    ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
    const DWORD ended = ::GetTickCount() - keyAt;
    EXPECT_EQ(code, 0u);
    EXPECT_LE(offScreen, 500u);
    EXPECT_LE(ended, 500u);
    std::printf("key to window gone: %lu ms, to process end: %lu ms\n",
                static_cast<unsigned long>(offScreen), static_cast<unsigned long>(ended));

    // The log: frames at increasing times, windows at sub-pixel places, and a
    // velocity (per frame of the mean frame time) that changes by less than
    // 0.05 px/frame^2 from one frame to the next, whatever the frames' spacing.
    const std::vector<Frame> frames = framesOf(store.log);
    ASSERT_GE(frames.size(), 20u);
    const double spanMs = static_cast<double>(frames.back().ms - frames.front().ms);
    const double frameMs = spanMs / (frames.size() - 1);
    int fractional = 0;
    double worst = 0, travelled = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (std::fabs(f.x - std::round(f.x)) > 0.01 || std::fabs(f.y - std::round(f.y)) > 0.01)
            ++fractional;
        if (i == 0)
            continue;
        EXPECT_GT(f.ms, frames[i - 1].ms);
        travelled += std::hypot(f.x - frames[i - 1].x, f.y - frames[i - 1].y);
        if (i < 2)
            continue;
        // Velocities in px per mean frame, by the frames' own times.
        auto velocity = [&](size_t k, double Frame::*axis) {
            return (frames[k].*axis - frames[k - 1].*axis) /
                   static_cast<double>(frames[k].ms - frames[k - 1].ms) * frameMs;
        };
        for (double Frame::*axis : {&Frame::x, &Frame::y, &Frame::width}) {
            const double dt = static_cast<double>(frames[i].ms - frames[i - 2].ms) / 2 / frameMs;
            worst = std::max(worst, std::fabs(velocity(i, axis) - velocity(i - 1, axis)) / dt);
        }
    }
    EXPECT_GT(travelled, 1.0);                       // it moved
    EXPECT_LT(travelled / (frames.size() - 1), 1.0); // by less than a pixel a frame
    EXPECT_GT(fractional, static_cast<int>(frames.size()) / 2);
    EXPECT_LT(worst, 0.05);
    std::printf("frames %zu over %.0f ms (%.1f fps), jitter %.5f px/frame^2\n", frames.size(),
                spanMs, 1000.0 * (frames.size() - 1) / spanMs, worst);
}

// The preview in Display Properties moves as the show does: its one view
// gets a path planned for its own small size, drawn by time.
TEST(Motion, ThePreviewMovesToo) {
    AnimationSwitch animations(true);
    MotionStore store("Motion Preview", "gentle");
    PreviewParent parent;
    ASSERT_NE(parent.hwnd(), nullptr);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/p " + parent.handleText()));
    ASSERT_TRUE(waitFor([&] { return framesOf(store.log).size() >= 20; }));
    const std::vector<Frame> frames = framesOf(store.log);
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i].ms, frames[i - 1].ms);
    // The window moves inside the prepared picture, smaller than it (the
    // preview's view is 320x240, the window a part of the larger picture).
    EXPECT_TRUE(frames.front().x != frames.back().x || frames.front().y != frames.back().y ||
                frames.front().width != frames.back().width);
    parent.close(); // takes the engine's window with it
    DWORD code = 99;
    EXPECT_TRUE(engine.waitExitPumping(kShowGuardMs, code));
    EXPECT_EQ(code, 0u);
}

BOOL CALLBACK addMonitorShape(HMONITOR, HDC, LPRECT r, LPARAM shapes) {
    reinterpret_cast<std::vector<double>*>(shapes)->push_back(
        static_cast<double>(r->right - r->left) / (r->bottom - r->top));
    return TRUE;
}

// With "Each" (the default) every monitor shows pictures of its own, each
// moving by time along a path planned for its own view: the moving window has
// the shape of that monitor. Its own CTest entry runs it on two heads of
// different shapes.
TEST(Motion, EveryMonitorMovesAlongAPathOfItsOwn) {
    std::vector<double> shapes;
    ::EnumDisplayMonitors(nullptr, nullptr, addMonitorShape, reinterpret_cast<LPARAM>(&shapes));
    ASSERT_FALSE(shapes.empty());
    AnimationSwitch animations(true);
    MotionStore store("Motion Monitors", "gentle");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    const int panes = static_cast<int>(shapes.size());
    ASSERT_TRUE(waitFor([&] {
        for (int p = 0; p < panes; ++p)
            if (framesOf(store.log, p).size() < 20)
                return false;
        return true;
    }));
    EXPECT_EQ(endWithKey(engine), 0u);
    std::vector<double> seen;
    for (int p = 0; p < panes; ++p) {
        SCOPED_TRACE(p);
        const std::vector<Frame> frames = framesOf(store.log, p);
        ASSERT_GE(frames.size(), 20u);
        for (size_t i = 1; i < frames.size(); ++i)
            EXPECT_GT(frames[i].ms, frames[i - 1].ms);
        EXPECT_TRUE(frames.front().x != frames.back().x || frames.front().y != frames.back().y ||
                    frames.front().width != frames.back().width);
        const double shape = frames.front().width / frames.front().height;
        const bool aMonitors = std::any_of(shapes.begin(), shapes.end(),
                                           [&](double m) { return std::fabs(m - shape) < 0.02; });
        EXPECT_TRUE(aMonitors) << "a window of shape " << shape;
        seen.push_back(shape);
    }
    // Heads of different shapes: each pane's path is its own.
    if (panes >= 2 && std::fabs(shapes[0] - shapes[1]) > 0.1)
        EXPECT_GT(std::fabs(seen[0] - seen[1]), 0.1);
}

TEST(Motion, WithTheSystemsAnimationsOffNothingMoves) {
    AnimationSwitch animations(false);
    BOOL on = TRUE;
    ASSERT_TRUE(::SystemParametersInfoA(AnimationSwitch::kGet, 0, &on, 0));
    ASSERT_FALSE(on);
    MotionStore store("Motion Off", "gentle");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_NE(nextPicture(0), 0u);
    const Pixels first = readScreen(screenRect());
    ::Sleep(800);
    const Pixels later = readScreen(screenRect());
    EXPECT_EQ(first.data, later.data);
    EXPECT_EQ(backgroundPixels(first), 0u);
    EXPECT_EQ(endWithKey(engine), 0u);
    EXPECT_TRUE(framesOf(store.log).empty());
}

} // namespace
