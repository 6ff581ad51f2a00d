// A show that mixes pictures, a video and music, run by a copy of kestrel.scr
// beside its stores: the video plays in place between the pictures, the music
// plays underneath once the opening picture is over, and F9 hands the link of
// the picture on screen to a window titled as the tray program's receiver.
// What the engine plays is captured by the test run's sound device
// (tests/win/media/capture.sh).
#include "engine/media/video_layout.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr const char* kPublisher = "Kestrel Media Show Tests";
// 0x00RRGGBB, as the screen reads back.
constexpr uint32_t kOpeningColour = 0x8C8C8C;
constexpr uint32_t kFirstColour = 0xC81E1E;
constexpr uint32_t kLastColour = 0x1E1EC8;
constexpr const char* kFirstLink = "http://www.example.com/gallery/first?id=1";
constexpr const char* kLastLink = "https://www.example.com/gallery/last?id=3";
constexpr int kOpeningDelay = 2; // seconds
constexpr int kAudioDelay = 1;   // seconds between tracks

// Item 0 a picture with a link, item 1 the green test clip (3 s, no link) at
// a quarter of the screen, item 2 another picture with a link; sequential,
// each held for a second, cut transitions, no captions on screen. Beside
// them the music store: the test tracks in order with kAudioDelay between
// them. Optionally an opening picture held for kOpeningDelay.
struct MediaShow : PackedShow {
    MediaShow(std::string t, bool opening) : PackedShow(kPublisher, std::move(t)) {
        const auto picture = [&](const char* name, uint32_t rgb) {
            EXPECT_TRUE(writeFile(dir.path() + name, solidImage(32, 24, rgb)->encodeBmp()));
        };
        picture("first.bmp", kFirstColour);
        picture("last.bmp", kLastColour);
        EXPECT_TRUE(copyFile(clipPath("green.avi"), dir.path() + "clip.avi"));
        const std::string tracks = writeTracks(kTrackLevels);
        const std::string extra = opening ? writeOpening(kOpeningColour, kOpeningDelay) : "";
        const std::string json =
            "{\"title\": \"" + title + "\", \"publisher\": \"" + publisher + "\", " + extra +
            "\"defaults\": {\"display\": {\"delay\": 1, \"order\": 1}, \"captions\": "
            "{\"location\": 0}, \"videos\": {\"size\": 6}, \"audio\": {\"delay\": " +
            std::to_string(kAudioDelay) +
            ", \"order\": 1}}, \"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": ["
            "{\"image\": \"first.bmp\", \"link\": \"" +
            kFirstLink + "\"}, {\"video\": \"clip.avi\"}, {\"image\": \"last.bmp\", \"link\": \"" +
            kLastLink + "\"}], \"audio\": [" + tracks + "]}";
        EXPECT_TRUE(pack(json));
    }
};

// Waits for the engine to end, taking the messages it posted to this
// thread's windows on the way.
void waitEndTakingMessages(Process& engine) {
    DWORD code = 99;
    EXPECT_TRUE(engine.waitExitPumping(kShowGuardMs, code));
    EXPECT_EQ(code, 0u);
    pumpPending();
}

TEST(MediaShow, PicturesVideoAndMusicPlayTogetherAndF9HandsTheLinkOnScreen) {
    MediaShow show("Media Show", true);
    HandOffReceiver receiver;
    ASSERT_NE(receiver.hwnd(), nullptr);
    AudioCapture capture;
    const int64_t started = unixMs();
    Process engine;
    ASSERT_TRUE(engine.start(show.engine(), "/s"));

    ASSERT_EQ(nextPicture(0), kOpeningColour);
    ASSERT_EQ(nextPicture(kOpeningColour), kFirstColour);
    ASSERT_TRUE(pumpWhileWaiting(quarterVideoOnScreen)) << "no video in its place";
    // At the end of the video, and the hold after it, the next picture.
    ASSERT_EQ(nextPicture(centrePixel()), kLastColour);
    // The picture is held for a second: the key comes while it is on screen.
    const HWND window = fullScreenWindow(engine.id());
    ASSERT_NE(window, nullptr);
    ::PostMessageA(window, WM_KEYDOWN, VK_F9, 0);
    waitEndTakingMessages(engine);
    EXPECT_EQ(receiver.links(), std::vector<std::string>{kLastLink});

    // The music played all along: by the end of the video the three tracks
    // had played whole, in order, one opening of the device each.
    const std::vector<Played> played = capture.played();
    ASSERT_GE(played.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(played[i], (Played{i, kTrackFrames})) << "piece " << i;
    const std::vector<int64_t> opened = capture.openings();
    ASSERT_GE(opened.size(), 3u);
    // Music begins only when the opening picture's hold (its delay and
    // 100 ms from its arrival, after the engine started) is over ...
    EXPECT_GE(opened.front() - started, kOpeningDelay * 1000 + 100);
    // ... and each track comes after the end of the one before, the delay
    // and 100 ms more.
    for (size_t i = 1; i < opened.size(); ++i)
        EXPECT_GE(opened[i] - opened[i - 1], kAudioDelay * 1000 + 100) << "at " << i;
}

// Keys over the video reach the show without their key code, so F9 there
// hands nothing over, not even the link of the picture shown before it.
TEST(MediaShow, F9OverTheVideoHandsNothing) {
    MediaShow show("Media Show Video Key", false);
    HandOffReceiver receiver;
    ASSERT_NE(receiver.hwnd(), nullptr);
    Process engine;
    ASSERT_TRUE(engine.start(show.engine(), "/s"));
    ASSERT_EQ(nextPicture(0), kFirstColour);
    ASSERT_TRUE(pumpWhileWaiting(quarterVideoOnScreen)) << "no video in its place";
    const RECT s = screenRect();
    const VideoRect r =
        videoRect(6, 160, 120, static_cast<uint32_t>(s.right), static_cast<uint32_t>(s.bottom));
    const HWND surface = windowAt(engine.id(), r.x, r.y, r.width, r.height);
    ASSERT_NE(surface, nullptr);
    ::PostMessageA(surface, WM_KEYDOWN, VK_F9, 0);
    // The key still ends the show.
    waitEndTakingMessages(engine);
    EXPECT_TRUE(receiver.links().empty()) << receiver.links().front();
}

} // namespace
