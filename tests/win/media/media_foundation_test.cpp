// The video control's second engine, Media Foundation, on its own: the
// control is made to find no DirectShow graph for any file, plays the MP4
// clip (H.264 with AAC sound) that make-clips.sh wrote, and the screen is
// read back where the video should be.
#include "engine/media/video_layout.h"
#include "engine/media/video_player_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/media/video_stage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace video_test;

// A control on a system where DirectShow renders nothing, so that every file
// goes to Media Foundation.
class GraphlessPlayer : public CMediaPlayer2 {
protected:
    bool openWithGraph(const std::wstring&) override { return false; }
};

// Media Foundation plays what DirectShow cannot: the clip ends from playing
// to stopped, and its last frame stays where DisplaySize put it. (The screen
// is read only after the end: reading it while Wine's renderer presents can
// hold the play up.)
TEST_F(VideoPlayer, MediaFoundationPlaysAnMp4AtItsSizeAndEndsItAsOnePlay) {
    Stage<GraphlessPlayer> stage;
    stage.player.setDisplaySize(6);
    playToTheEnd(stage, "green.mp4", 1);
    const VideoRect r = videoRect(6, kClipW, kClipH, static_cast<uint32_t>(stage.w),
                                  static_cast<uint32_t>(stage.h));
    const RECT drawn = stage.player.videoRect();
    EXPECT_EQ(drawn.left, r.x);
    EXPECT_EQ(drawn.right - drawn.left, r.width);
    EXPECT_TRUE(nearColour(pixelAt(r.x + r.width / 2, r.y + r.height / 2), kClipColour))
        << std::hex << pixelAt(r.x + r.width / 2, r.y + r.height / 2);
    EXPECT_EQ(pixelAt(r.x - 3, r.y + r.height / 2), 0u);
}

// PlayCount 2: the file plays twice, from the start each time, and only the
// end of the second play stops it. Both engines; a play takes the clip's
// 3 seconds at least.
template <typename Player> void playsTwice(const char* file) {
    Stage<Player> stage;
    const double start = nowMs();
    playToTheEnd(stage, file, 2);
    EXPECT_GE(nowMs() - start, 2 * 2900.0) << file;
}

TEST_F(VideoPlayer, PlayCountTwoPlaysTheFileTwiceOnEitherEngine) {
    playsTwice<CMediaPlayer2>("green.avi");
    playsTwice<GraphlessPlayer>("green.mp4");
}

TEST_F(VideoPlayer, FilesNeitherEngineCanOpenAreRefused) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "junk.mp4", std::vector<uint8_t>(256, 0x5A)));
    const std::string paths[] = {dir.path() + "missing.mp4", dir.path() + "junk.mp4"};
    Stage<GraphlessPlayer> stage;
    for (const std::string& path : paths) {
        EXPECT_FALSE(stage.player.setFileName(path)) << path;
        EXPECT_EQ(stage.player.playState(), kPlayStateStopped) << path;
    }
    EXPECT_TRUE(stage.events.states().empty());
}

} // namespace
