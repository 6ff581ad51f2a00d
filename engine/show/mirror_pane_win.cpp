/*
 * Paints a side monitor's pane as a scaled copy of the image view's displayBuffer, centred with
 * its aspect kept and black around it. It falls back to plain black when there is no view, the
 * view is hidden, or its bitmap cannot be read. Only WM_PAINT draws, and the mouse presses and
 * moves are handed to the parent.
 */
#include "engine/show/mirror_pane_win.h"

#include "imaging/fit_rect.h"

bool MirrorPane::create(HWND parent, const RECT& rect, const ImageView* source) {
    source_ = source;
    CreateParams params;
    params.className =
        registerClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), nullptr);
    params.style = WS_CHILD | WS_VISIBLE;
    params.place(parent, rect, 0);
    return Window::create(params);
}

void MirrorPane::paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd(), &ps);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    // The view's buffer is read only when the pane paints, so the pane follows the view only as
    // often as it is invalidated.
    HBITMAP picture = source_ && *source_ && ::IsWindowVisible(source_->hwnd())
                          ? source_->displayBuffer()
                          : nullptr;
    BITMAP info{};
    if (picture == nullptr || ::GetObjectA(picture, sizeof info, &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight <= 0) {
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        ::EndPaint(hwnd(), &ps);
        return;
    }
    // For example, a 1920x1080 picture on a 1280x1024 pane fits as 1280x720, so x = 0 and y =
    // (1024 - 720) / 2 = 152.
    const ImageSize fit =
        fitRect(static_cast<uint32_t>(info.bmWidth), static_cast<uint32_t>(info.bmHeight),
                static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom));
    const int x = (client.right - static_cast<int>(fit.width)) / 2;
    const int y = (client.bottom - static_cast<int>(fit.height)) / 2;
    // Black around the picture, drawn apart from it so that nothing flickers.
    HRGN around = ::CreateRectRgn(0, 0, client.right, client.bottom);
    HRGN inside =
        ::CreateRectRgn(x, y, x + static_cast<int>(fit.width), y + static_cast<int>(fit.height));
    ::CombineRgn(around, around, inside, RGN_DIFF);
    ::FillRgn(dc, around, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::DeleteObject(inside);
    ::DeleteObject(around);
    // The view's bitmap is selected here only for the copy and the old object is restored before
    // DeleteDC, so the view can go on drawing into it.
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, picture);
    // Averaged, not nearest-pixel, sampling: a picture made for the primary
    // monitor is scaled to this one without jagged edges or dropped lines.
    ::SetStretchBltMode(dc, HALFTONE);
    ::SetBrushOrgEx(dc, 0, 0, nullptr);
    ::StretchBlt(dc, x, y, static_cast<int>(fit.width), static_cast<int>(fit.height), memory, 0, 0,
                 info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    ::EndPaint(hwnd(), &ps);
}

LRESULT MirrorPane::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // painting covers every pixel
    case WM_PAINT:
        paint();
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        forwardMouseToParent(hwnd(), msg, wp, lp);
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
