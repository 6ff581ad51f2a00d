#include "engine/app/notice_wnd_win.h"

#include "engine/app/preview_win.h"
#include "engine/media/flash_wnd_win.h"
#include "engine/media/video_player_win.h"

#include <ole2.h>

namespace {

constexpr UINT kTestPlayerId = 300;

} // namespace

NoticeWnd::~NoticeWnd() {
    destroy();
}

bool NoticeWnd::create(HWND showWindow) {
    return Window::create(coveringChildParams(showWindow));
}

bool NoticeWnd::loadPicture(const uint8_t* data, size_t length) {
    if (!view_)
        return false;
    ::ShowWindow(view_.hwnd(), SW_HIDE);
    const bool loaded = view_.load(data, length);
    if (view_.hasPicture()) {
        placeView();
        ::ShowWindow(view_.hwnd(), SW_SHOW);
    }
    return loaded;
}

void NoticeWnd::placeView() {
    if (!view_ || !view_.hasPicture())
        return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    if (preview()) {
        ::MoveWindow(view_.hwnd(), 0, 0, client.right - client.left, client.bottom - client.top,
                     TRUE);
        return;
    }
    // Over several monitors the notice stands in the middle of the primary
    // one, not of the whole window (whose middle may fall on a monitor's edge
    // or between monitors).
    RECT area = client;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (primary != nullptr && ::GetMonitorInfoA(primary, &info)) {
        RECT monitor = info.rcMonitor;
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&monitor), 2);
        RECT inside{};
        if (::IntersectRect(&inside, &monitor, &client))
            area = inside;
    }
    const SIZE picture = view_.pictureSize();
    ::MoveWindow(view_.hwnd(), area.left + (area.right - area.left - picture.cx) / 2,
                 area.top + (area.bottom - area.top - picture.cy) / 2, picture.cx, picture.cy,
                 TRUE);
}

LRESULT NoticeWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        LRESULT result = SaverWnd::windowProc(msg, wp, lp);
        if (result == -1)
            return result;
        createFittedView(view_, hwnd(), kNoticeViewId);
        return result;
    }
    case WM_SIZE:
        placeView();
        break;
    default:
        break;
    }
    return SaverWnd::windowProc(msg, wp, lp);
}

bool playerAvailable(PlayerKind kind, HWND showWindow) {
    if (kind == PlayerKind::Video) {
        // Our own video control: a test window of it in the show window,
        // which exists only when the system can build filter graphs.
        CMediaPlayer2 test;
        const RECT empty{};
        const bool made =
            test.create(showWindow, empty, kTestPlayerId, nullptr) && test.hwnd() != nullptr;
        test.destroy();
        return made;
    }
    // Creating the player's object stands for hosting it: a player that is
    // not registered cannot be hosted either.
    return CFlashWnd::playerAvailable();
}
