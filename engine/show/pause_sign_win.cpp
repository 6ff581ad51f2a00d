/*
 * Draws a pause sign, two light bars on a dark square, in a topmost popup at a pane's top-right
 * corner. The window class is registered once per process. show creates the window on first use
 * and moves and shows it on every call, hide only hides it, and destroy drops it so the next show
 * creates a new one.
 */
#include "engine/show/pause_sign_win.h"

namespace {

constexpr const char* kSignClass = "KestrelPauseSign";

LRESULT CALLBACK signProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        RECT r{};
        ::GetClientRect(window, &r);
        HBRUSH back = ::CreateSolidBrush(RGB(32, 32, 32));
        ::FillRect(dc, &r, back);
        ::DeleteObject(back);
        const int w = r.right, h = r.bottom;
        // The bars span 30–45% and 55–70% of the width over the middle half of the height. A 64 px
        // sign gives left 19..28, right 35..44, top 16 to bottom 48.
        const RECT left{w * 3 / 10, h / 4, w * 9 / 20, h * 3 / 4};
        const RECT right{w * 11 / 20, h / 4, w * 7 / 10, h * 3 / 4};
        HBRUSH bars = ::CreateSolidBrush(RGB(240, 240, 240));
        ::FillRect(dc, &left, bars);
        ::FillRect(dc, &right, bars);
        ::DeleteObject(bars);
        ::EndPaint(window, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // The sign never takes activation, and HTTRANSPARENT sends clicks to the window beneath it
        // in the same thread.
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    default:
        return ::DefWindowProcA(window, msg, wp, lp);
    }
}

bool registerSignClass() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = signProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = kSignClass;
        // A class already registered counts as success, and the static keeps the first result for
        // every later call.
        return ::RegisterClassA(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

} // namespace

void PauseSign::show(HWND owner, const RECT& pane) {
    // A sign that reads at any screen size without covering the picture.
    const int height = pane.bottom - pane.top;
    // The side is one sixteenth of the pane's height, at least 32: a 1080 px pane gives 67 and a
    // margin of 33 from the top and right edges.
    int side = height / 16;
    side = side < 32 ? 32 : side;
    const int margin = side / 2;
    const int x = pane.right - margin - side, y = pane.top + margin;
    if (window_ == nullptr) {
        if (!registerSignClass())
            return;
        // The window is created without WS_VISIBLE, so the SetWindowPos below is what shows it.
        window_ = ::CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kSignClass,
                                    "", WS_POPUP, x, y, side, side, owner, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
        if (window_ == nullptr)
            return;
    }
    ::SetWindowPos(window_, HWND_TOPMOST, x, y, side, side, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::UpdateWindow(window_);
}

void PauseSign::hide() {
    if (window_ != nullptr)
        ::ShowWindow(window_, SW_HIDE);
}

void PauseSign::destroy() {
    if (window_ != nullptr)
        ::DestroyWindow(window_);
    window_ = nullptr;
}
