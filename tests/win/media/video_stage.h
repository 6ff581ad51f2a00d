#pragma once
// What the video control's test programs share: the clips, reading the
// screen back, an event recorder and a full-screen stage for the control.
#include "engine/media/video_player_win.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace video_test {

using namespace harness;

inline constexpr DWORD kGuard = 20000; // against hangs only
inline constexpr uint32_t kClipColour = 0x20C040;
inline constexpr int kClipW = 160, kClipH = 120;

// make-clips.sh writes them beside the test programs.
inline std::string clip(const char* name) {
    return binDir() + "..\\tests\\win\\clips\\" + name;
}

// Colours after JPEG coding are close to, not exactly, the clip's colour.
inline bool nearColour(uint32_t seen, uint32_t want) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((seen >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(a - b) > 24)
            return false;
    }
    return true;
}

inline uint32_t pixelAt(int x, int y) {
    return captureScreen(RECT{x, y, x + 1, y + 1})[0];
}

struct Recorder : VideoEvents {
    struct Event {
        char kind;
        long a, b;
    };
    std::vector<Event> events;
    void videoMouseMove(short, short, long x, long y) override { events.push_back({'m', x, y}); }
    void videoMouseDown(short button, short, long x, long y) override {
        events.push_back({'d', button, x * 10000 + y});
    }
    void videoKeyDown(short key, short) override { events.push_back({'k', key, 0}); }
    void videoPlayStateChange(long o, long n) override { events.push_back({'s', o, n}); }
    std::vector<std::pair<long, long>> states() const {
        std::vector<std::pair<long, long>> out;
        for (const Event& e : events)
            if (e.kind == 's')
                out.emplace_back(e.a, e.b);
        return out;
    }
};

// A black full-screen pop-up with the video control over all of it.
template <typename Player = CMediaPlayer2> struct Stage {
    HWND host = nullptr;
    Player player;
    Recorder events;
    int w = ::GetSystemMetrics(SM_CXSCREEN);
    int h = ::GetSystemMetrics(SM_CYSCREEN);

    Stage() {
        host = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(player.create(host, RECT{0, 0, w, h}, 101, &events));
        ::ShowWindow(player.hwnd(), SW_SHOW);
        pumpPending();
    }
    ~Stage() {
        player.setFileName(std::string());
        player.destroy();
        ::DestroyWindow(host);
        pumpPending();
    }
};

// Plays file with PlayCount count until it stops: the state goes from
// playing to stopped once, whatever the count.
template <typename Player> void playToTheEnd(Stage<Player>& stage, const char* file, long count) {
    stage.player.setPlayCount(count);
    ASSERT_TRUE(stage.player.setFileName(clip(file))) << file;
    EXPECT_EQ(stage.player.playState(), kPlayStatePlaying) << file;
    ASSERT_TRUE(pumpUntil([&] { return stage.player.playState() == kPlayStateStopped; }, kGuard))
        << file;
    const std::vector<std::pair<long, long>> expected = {{0, 2}, {2, 0}};
    EXPECT_EQ(stage.events.states(), expected) << file;
}

class VideoPlayer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    static void TearDownTestSuite() { ::CoUninitialize(); }
};

} // namespace video_test
