/*
 * Sizes a borderless, fitting picture view to a parent's client area; PreviewPictureWnd makes that
 * view during WM_CREATE and stretches it to every new size.
 */
#include "engine/app/preview_win.h"

bool createFittedView(PictureView& view, HWND parent, UINT id) {
    RECT client{};
    ::GetClientRect(parent, &client);
    view.setBorder(false);
    view.setFit(true);
    return view.create(parent, client, id);
}

PreviewPictureWnd::~PreviewPictureWnd() {
    destroy();
}

bool PreviewPictureWnd::create(HWND parent) {
    return Window::create(coveringChildParams(parent));
}

LRESULT PreviewPictureWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        // Default handling runs first; -1 means creation was refused, so no view is made.
        LRESULT result = defaultProc(msg, wp, lp);
        if (result == -1)
            return result;
        createFittedView(view_, hwnd(), kPreviewViewId);
        return result;
    }
    case WM_SIZE:
        if (view_)
            ::MoveWindow(view_.hwnd(), 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        return 0;
    default:
        break;
    }
    return Window::windowProc(msg, wp, lp);
}
