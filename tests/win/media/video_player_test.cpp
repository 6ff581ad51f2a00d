// The video control on its own: a full-screen pop-up of this process hosts
// it, plays the clips that make-clips.sh wrote beside the test programs, and
// the screen is read back where the video should be.
#include "engine/app/notice_wnd_win.h"
#include "engine/media/video_layout.h"
#include "engine/media/video_player_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/media/video_stage.h"

#include <gtest/gtest.h>

#include <dshow.h>
#include <ole2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace harness;

namespace {

using namespace video_test;

// A control whose files never reach the running state, as with a file the
// system opens but cannot start: its graphs only pause.
class StuckPlayer : public CMediaPlayer2 {
protected:
    bool runGraph(IMediaControl& control) override { return SUCCEEDED(control.Pause()); }
};

TEST_F(VideoPlayer, EachDisplaySizeDrawsTheVideoCentredAtItsSize) {
    const int32_t codes[] = {0, 1, 2, 4, 5, 6, 7};
    Stage<> stage;
    for (const int32_t code : codes) {
        // Each size starts from a black screen.
        stage.player.setFileName(std::string());
        ASSERT_TRUE(pumpUntil([&] { return pixelAt(stage.w / 2, stage.h / 2) == 0; }, kGuard));
        stage.player.setPlayCount(0); // repeats while the screen is read
        stage.player.setDisplaySize(code);
        ASSERT_TRUE(stage.player.setFileName(clip("green.avi"))) << "code " << code;
        const VideoRect r = videoRect(code, kClipW, kClipH, static_cast<uint32_t>(stage.w),
                                      static_cast<uint32_t>(stage.h));
        const RECT drawn = stage.player.videoRect();
        EXPECT_EQ(drawn.left, r.x) << "code " << code;
        EXPECT_EQ(drawn.right - drawn.left, r.width) << "code " << code;
        // Just inside each corner the video, just outside each side black
        // (where the screen goes on).
        const int in = 3;
        const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        std::vector<std::pair<POINT, bool>> probes = {
            {{cx, cy}, true},
            {{r.x + in, r.y + in}, true},
            {{r.x + r.width - 1 - in, r.y + in}, true},
            {{r.x + in, r.y + r.height - 1 - in}, true},
            {{r.x + r.width - 1 - in, r.y + r.height - 1 - in}, true},
            {{r.x - in, cy}, false},
            {{r.x + r.width + in, cy}, false},
            {{cx, r.y - in}, false},
            {{cx, r.y + r.height + in}, false}};
        std::erase_if(probes, [&](const auto& probe) {
            const POINT p = probe.first;
            return p.x < 0 || p.y < 0 || p.x >= stage.w || p.y >= stage.h;
        });
        const auto probeOk = [](const std::pair<POINT, bool>& probe) {
            const uint32_t seen = pixelAt(probe.first.x, probe.first.y);
            return probe.second ? nearColour(seen, kClipColour) : seen == 0;
        };
        pumpUntil([&] { return std::all_of(probes.begin(), probes.end(), probeOk); }, kGuard);
        for (const auto& probe : probes)
            EXPECT_TRUE(probeOk(probe))
                << "code " << code << (probe.second ? " inside" : " outside") << " at "
                << probe.first.x << ", " << probe.first.y << ": " << std::hex
                << pixelAt(probe.first.x, probe.first.y);
    }
}

TEST_F(VideoPlayer, OnePlayGoesFromPlayingToStoppedAtItsEnd) {
    Stage<> stage;
    playToTheEnd(stage, "green.avi", 1);
}

TEST_F(VideoPlayer, AFileThatNeverStartsRunningEndsAsIfItHadPlayed) {
    Stage<StuckPlayer> stage;
    stage.player.setPlayCount(0); // only the time-out can end it
    ASSERT_TRUE(stage.player.setFileName(clip("green.avi")));
    EXPECT_EQ(stage.player.playState(), kPlayStatePlaying);
    ASSERT_TRUE(pumpUntil([&] { return stage.player.playState() == kPlayStateStopped; },
                          kStartTimeoutMs + kGuard));
    const std::vector<std::pair<long, long>> expected = {{0, 2}, {2, 0}};
    EXPECT_EQ(stage.events.states(), expected);
    // The file is closed: nothing is drawn any more.
    const RECT drawn = stage.player.videoRect();
    EXPECT_TRUE(::IsRectEmpty(&drawn));
}

// The video is drawn in a pop-up of its own over the control: when the
// window the control sits in moves (a preview's dialog dragged across the
// screen), the video goes with it.
TEST_F(VideoPlayer, TheVideoFollowsTheWindowItSitsIn) {
    Stage<> stage;
    stage.player.setPlayCount(0);
    stage.player.setDisplaySize(0);
    ASSERT_TRUE(stage.player.setFileName(clip("green.avi")));
    const VideoRect r = videoRect(0, kClipW, kClipH, static_cast<uint32_t>(stage.w),
                                  static_cast<uint32_t>(stage.h));
    const auto greenAt = [](int x, int y) { return nearColour(pixelAt(x, y), kClipColour); };
    ASSERT_TRUE(pumpUntil([&] { return greenAt(r.x + 2, r.y + 2); }, kGuard));
    // Moved by more than the video's size: its old place is left behind.
    const int dx = r.width + 20, dy = r.height + 20;
    ::SetWindowPos(stage.host, nullptr, dx, dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_TRUE(pumpUntil([&] { return !greenAt(r.x + 2, r.y + 2); }, kGuard));
    const int x = r.x + dx + 2, y = r.y + dy + 2;
    EXPECT_TRUE(pumpUntil([&] { return greenAt(x, y); }, kGuard)) << std::hex << pixelAt(x, y);
}

TEST_F(VideoPlayer, FilesThatCannotBePlayedAreRefused) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "junk.avi", std::vector<uint8_t>(256, 0x5A)));
    const std::string paths[] = {dir.path() + "missing.avi", dir.path() + "junk.avi"};
    Stage<> stage;
    for (const std::string& path : paths) {
        EXPECT_FALSE(stage.player.setFileName(path)) << path;
        EXPECT_EQ(stage.player.playState(), kPlayStateStopped) << path;
    }
    EXPECT_TRUE(stage.events.states().empty());
}

TEST_F(VideoPlayer, MuteTurnsTheSoundOfTheOpenFileOffAndOn) {
    Stage<> stage;
    stage.player.setMute(true);
    ASSERT_TRUE(stage.player.setFileName(clip("tone.avi")));
    long volume = 1;
    ASSERT_TRUE(stage.player.volume(volume));
    EXPECT_EQ(volume, -10000);
    stage.player.setMute(false);
    ASSERT_TRUE(stage.player.volume(volume));
    EXPECT_EQ(volume, 0);
    stage.player.setMute(true);
    ASSERT_TRUE(stage.player.volume(volume));
    EXPECT_EQ(volume, -10000);
}

TEST_F(VideoPlayer, InputOverTheVideoBecomesItsEvents) {
    Stage<> stage;
    ASSERT_TRUE(stage.player.setFileName(clip("green.avi")));
    ::SendMessageA(stage.player.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(12, 34));
    ::SendMessageA(stage.player.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    ::SendMessageA(stage.player.hwnd(), WM_KEYDOWN, VK_F9, 0);
    // The system may add mouse moves of its own as the video appears.
    const auto& ev = stage.events.events;
    const auto has = [&](char kind, long a, long b) {
        return std::count_if(ev.begin(), ev.end(), [&](const Recorder::Event& e) {
            return e.kind == kind && e.a == a && e.b == b;
        });
    };
    EXPECT_EQ(has('m', 12, 34), 1);
    EXPECT_EQ(has('d', 2, 50006), 1);
    EXPECT_EQ(has('k', VK_F9, 0), 1);
}

// The windows this thread creates and destroys while the hook is in place.
struct WindowLog {
    struct Made {
        HWND window, parent;
        LONG_PTR id;
        DWORD style;
    };
    static inline std::vector<Made> made;
    static inline std::vector<HWND> destroyed;
    HHOOK hook = nullptr;
    WindowLog() {
        made.clear();
        destroyed.clear();
        hook = ::SetWindowsHookExA(WH_CBT, record, nullptr, ::GetCurrentThreadId());
    }
    ~WindowLog() { ::UnhookWindowsHookEx(hook); }
    static LRESULT CALLBACK record(int code, WPARAM wp, LPARAM lp) {
        if (code == HCBT_CREATEWND) {
            const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs;
            made.push_back({reinterpret_cast<HWND>(wp), cs->hwndParent,
                            reinterpret_cast<LONG_PTR>(cs->hMenu), static_cast<DWORD>(cs->style)});
        } else if (code == HCBT_DESTROYWND) {
            destroyed.push_back(reinterpret_cast<HWND>(wp));
        }
        return ::CallNextHookEx(nullptr, code, wp, lp);
    }
};

TEST_F(VideoPlayer, ThePlayerCheckMakesAHiddenChildOfTheShowWindowAndDestroysIt) {
    HWND show = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(show, nullptr);
    {
        WindowLog log;
        EXPECT_TRUE(playerAvailable(PlayerKind::Video, show));
        const auto child =
            std::find_if(WindowLog::made.begin(), WindowLog::made.end(),
                         [&](const WindowLog::Made& m) { return (m.style & WS_CHILD) != 0; });
        ASSERT_NE(child, WindowLog::made.end());
        EXPECT_EQ(child->parent, show);
        EXPECT_EQ(child->id, 300);
        EXPECT_EQ(child->style & WS_VISIBLE, 0u);
        // Everything it made is gone again.
        for (const WindowLog::Made& m : WindowLog::made)
            EXPECT_NE(
                std::count(WindowLog::destroyed.begin(), WindowLog::destroyed.end(), m.window), 0);
    }
    ::DestroyWindow(show);
    // Without a show window there is no control.
    EXPECT_FALSE(playerAvailable(PlayerKind::Video, nullptr));
}

} // namespace
