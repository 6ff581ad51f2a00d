// The slide-show window over several monitors (run on a display of two
// heads of its own; skipped on one): the other monitors' copy of the same
// picture, their pictures of their own, and where a caption goes when one
// picture spans all monitors.
#include "engine/show/monitor_layout.h"
#include "engine/show/slide_show_wnd_win.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace showtest;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0)
        reinterpret_cast<std::vector<RECT>*>(data)->push_back(info.rcMonitor);
    return TRUE;
}

// The monitors other than the primary, in screen coordinates.
std::vector<RECT> otherMonitors() {
    std::vector<RECT> found;
    ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    return found;
}

uint32_t centreOf(const RECT& r) {
    const LONG x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    return readScreen(RECT{x, y, x + 1, y + 1}).at(0, 0);
}

struct MonitorsShow {
    MonitorsShow(const SaverSettings& settings, MonitorMode mode)
        : window(settings, imageContent()) {
        EXPECT_TRUE(window.createFullScreen(static_cast<int32_t>(mode)));
        window.startShow();
        pumpPending();
    }
    ~MonitorsShow() {
        window.destroy();
        pumpPending();
    }
    void show(std::unique_ptr<ShowImageRequest> request) {
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        pumpPending();
    }
    SlideShowWnd window;
};

// "The same picture on every monitor": when a video (or animation) takes the
// primary monitor, the others go black instead of keeping the last still.
TEST(SeveralMonitors, TheOthersGoBlackWhenTheSamePictureGivesWayToAVideo) {
    const std::vector<RECT> others = otherMonitors();
    if (others.empty())
        GTEST_SKIP() << "one monitor";
    MonitorsShow show(testSettings(), MonitorMode::Same);
    ASSERT_EQ(show.window.mirrorCount(), others.size());
    show.show(imageRequest(solidImage(64, 48, kRed), 1, 5));
    for (const RECT& r : others)
        EXPECT_EQ(centreOf(r), kRed);
    ::SendMessageA(show.window.hwnd(), WM_SHOW_VIDEO_VIEW, 0, 0);
    pumpPending();
    for (const RECT& r : others)
        EXPECT_EQ(centreOf(r), 0u) << "the still stays beside the video";
    // The next still is copied again.
    show.show(imageRequest(solidImage(64, 48, kRed), 1, 5));
    for (const RECT& r : others)
        EXPECT_EQ(centreOf(r), kRed);
}

// "Each its own pictures": the picture posted with a pane's number comes on
// that monitor, with a cut or with a transition of its own, beside the
// primary's; its arrival is noted for the worker, and the event of the
// primary's picture stays unset.
TEST(SeveralMonitors, EachPaneBringsOnItsOwnPictureAndNotesItsArrival) {
    if (otherMonitors().empty())
        GTEST_SKIP() << "one monitor";
    MonitorsShow show(testSettings(), MonitorMode::Each);
    ASSERT_GE(show.window.sidePaneCount(), 1u);
    const ImageView* pane = show.window.paneView(1);
    ASSERT_NE(pane, nullptr);
    show.show(imageRequest(solidImage(64, 48, kRed), 1, 5));
    RECT primary{};
    ::GetWindowRect(show.window.imageView().hwnd(), &primary);
    RECT onMonitor{};
    ::GetWindowRect(pane->hwnd(), &onMonitor);
    struct Case {
        const char* name;
        int32_t hasEffect;
        uint32_t colour;
    };
    const Case cases[] = {{"cut", 0, kGreen}, {"transition", 1, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        takePaneArrived(1);
        ::ResetEvent(show.window.effectEvent());
        auto request = imageRequest(solidImage(64, 48, c.colour), 1, 5);
        request->hasEffect = c.hasEffect;
        request->effect.type = 1;
        request->effect.blockSize = 48;
        request->effect.stepDelay = 0;
        ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 1,
                       reinterpret_cast<LPARAM>(request.release()));
        ASSERT_TRUE(pumpUntil([] { return takePaneArrived(1) != 0; })) << "no arrival noted";
        pumpPending();
        EXPECT_EQ(centreOf(onMonitor), c.colour);
        EXPECT_EQ(centreOf(primary), kRed);
        EXPECT_EQ(::WaitForSingleObject(show.window.effectEvent(), 0),
                  static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

// "One picture across": a caption at the bottom middle of the bounding box
// could fall between monitors of different heights; it stays on the primary.
TEST(SeveralMonitors, ACaptionAcrossAllMonitorsSitsOnThePrimary) {
    if (otherMonitors().empty())
        GTEST_SKIP() << "one monitor";
    SaverSettings settings = testSettings();
    settings.captions.colour = RGB(255, 255, 255);
    settings.captions.shadowColour = RGB(255, 0, 0);
    const MONITORINFO primary = [] {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoA(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
        return info;
    }();
    for (int32_t location = 1; location <= 6; ++location) {
        SCOPED_TRACE("location " + std::to_string(location));
        settings.captions.location = location;
        MonitorsShow show(settings, MonitorMode::Span);
        auto request = imageRequest(solidImage(4, 4, 0), 1, 5);
        copyField(request->caption, " Caption ");
        show.show(std::move(request));
        const Pixels p = readBitmap(show.window.imageView().composeBuffer());
        // The primary's rectangle in the view's coordinates.
        RECT onPrimary = primary.rcMonitor;
        ::MapWindowPoints(nullptr, show.window.imageView().hwnd(),
                          reinterpret_cast<POINT*>(&onPrimary), 2);
        int drawn = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) != 0) {
                    ++drawn;
                    const POINT at{x, y};
                    ASSERT_TRUE(::PtInRect(&onPrimary, at))
                        << "caption pixel at " << x << ", " << y;
                }
        EXPECT_GT(drawn, 0) << "no caption drawn";
    }
}

} // namespace
