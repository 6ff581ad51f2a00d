// The video control as the show window drives it, in this process: the
// values a play request sets (mute, the opening item's own rate), what
// happens at the end of a play, and the surface the video is drawn in when
// the show is a preview inside another program's dialog.
#include "engine/media/video_player_win.h"
#include "engine/show/show_messages.h"
#include "engine/show/slide_show_wnd_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/media/video_stage.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <string>

using namespace harness;

namespace {

using namespace video_test;

ContentInfo videoContent() {
    ContentInfo content{};
    content.hasVideos = 1;
    content.hasImages = 1;
    return content;
}

SaverSettings videoSettings(int32_t delay = 0) {
    SaverSettings settings{};
    settings.display.delay = delay;
    settings.videos.rate = 1.0;
    settings.videos.size = 0;
    return settings;
}

void playVideo(SlideShowWnd& show, const char* name, bool once = true) {
    char* path = newTextBlock(clip(name));
    ::SendMessageA(show.hwnd(), WM_PLAY_VIDEO, once ? 1 : 0, reinterpret_cast<LPARAM>(path));
}

// A dialog of another program as Display Properties is: a top-level window,
// a page inside it (one tab), and on the page the preview's host window.
struct PreviewDialog {
    HWND dialog = nullptr;
    HWND page = nullptr;
    HWND host = nullptr;
    PreviewDialog() {
        dialog = ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED | WS_VISIBLE, 40, 40, 400, 320,
                                   nullptr, nullptr, nullptr, nullptr);
        page = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 380, 280, dialog,
                                 nullptr, nullptr, nullptr);
        host = ::CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, 320, 240, page,
                                 nullptr, nullptr, nullptr);
    }
    ~PreviewDialog() { ::DestroyWindow(dialog); }
};

class VideoShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    static void TearDownTestSuite() { ::CoUninitialize(); }
};

bool surfaceShown(SlideShowWnd& show) {
    return ::IsWindowVisible(show.videoView().surfaceWindow()) != FALSE;
}

// In preview the surface is an ordinary pop-up above its owner only, and it
// hides with any window above the control: a tab switch hides the page the
// preview sits on without telling the control.
TEST_F(VideoShow, PreviewSurfaceIsNotTopmostAndHidesWithThePageItSitsOn) {
    PreviewDialog dialog;
    SlideShowWnd show(videoSettings(), videoContent());
    ASSERT_TRUE(show.createPreview(dialog.host));
    show.startShow();
    ASSERT_TRUE(show.videoView());
    playVideo(show, "green.avi", false);
    ASSERT_TRUE(pumpUntil([&] { return surfaceShown(show); }, kGuard));
    const HWND surface = show.videoView().surfaceWindow();
    EXPECT_EQ(::GetWindowLongA(surface, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);

    ::ShowWindow(dialog.page, SW_HIDE);
    EXPECT_TRUE(pumpUntil([&] { return !surfaceShown(show); }, kGuard));
    ::ShowWindow(dialog.page, SW_SHOW);
    EXPECT_TRUE(pumpUntil([&] { return surfaceShown(show); }, kGuard));
    show.destroy();
    pumpPending();
}

// The full-screen show keeps its video above every other window.
TEST_F(VideoShow, FullScreenSurfaceIsTopmost) {
    SlideShowWnd show(videoSettings(), videoContent());
    ASSERT_TRUE(show.createFullScreen());
    show.startShow();
    playVideo(show, "green.avi", false);
    ASSERT_TRUE(pumpUntil([&] { return surfaceShown(show); }, kGuard));
    EXPECT_NE(::GetWindowLongA(show.videoView().surfaceWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    show.destroy();
    pumpPending();
}

// A preview is always silent; a show only with Mute.
TEST_F(VideoShow, PreviewAndMuteSilenceTheVideo) {
    const struct {
        bool preview;
        int32_t mute;
        long volume;
    } cases[] = {{true, 0, -10000}, {false, 0, 0}, {false, 1, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "preview " << c.preview << " mute " << c.mute);
        PreviewDialog dialog;
        SaverSettings settings = videoSettings();
        settings.display.mute = c.mute;
        SlideShowWnd show(settings, videoContent());
        ASSERT_TRUE(c.preview ? show.createPreview(dialog.host) : show.createFullScreen());
        show.startShow();
        playVideo(show, "tone.avi", false);
        long volume = 1;
        ASSERT_TRUE(show.videoView().volume(volume));
        EXPECT_EQ(volume, c.volume);
        show.destroy();
        pumpPending();
    }
}

// The opening video plays at its own rate, the items after it at the
// Videos "Rate"; a rate of 0 plays at normal speed.
TEST_F(VideoShow, OpeningVideoPlaysAtItsOwnRate) {
    SaverSettings settings = videoSettings();
    settings.videos.rate = 0.5;
    SlideShowWnd show(settings, videoContent());
    ASSERT_TRUE(show.createFullScreen());
    show.startShow();
    OpeningVideo opening;
    opening.rate = 2.0;
    handOverOpeningVideo(opening);
    playVideo(show, "green.avi", false);
    EXPECT_EQ(show.videoView().rate(), 2.0);
    playVideo(show, "green.avi", false);
    EXPECT_EQ(show.videoView().rate(), 0.5);
    opening.rate = 0.0;
    handOverOpeningVideo(opening);
    playVideo(show, "green.avi", false);
    EXPECT_EQ(show.videoView().rate(), 1.0);
    show.destroy();
    pumpPending();
}

// At the end of a play the show moves on; with a delay the bare window
// shows until the next item: the file is closed and the video hidden.
TEST_F(VideoShow, AtItsEndAVideoIsClosedAndHiddenOnlyWithADelay) {
    for (const int32_t delay : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "delay " << delay);
        SlideShowWnd show(videoSettings(delay), videoContent());
        ASSERT_TRUE(show.createFullScreen());
        show.startShow();
        playVideo(show, "green.avi");
        ASSERT_TRUE(pumpUntil([&] { return surfaceShown(show); }, kGuard));
        ASSERT_TRUE(pumpUntil(
            [&] { return ::WaitForSingleObject(show.videoEvent(), 0) == WAIT_OBJECT_0; }, kGuard));
        pumpPending();
        const RECT drawn = show.videoView().videoRect();
        EXPECT_EQ(::IsRectEmpty(&drawn) != FALSE, delay != 0);
        EXPECT_EQ(::IsWindowVisible(show.videoView().hwnd()) != FALSE, delay == 0);
        EXPECT_EQ(surfaceShown(show), delay == 0);
        show.destroy();
        pumpPending();
    }
}

} // namespace
