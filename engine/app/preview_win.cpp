#include "engine/app/preview_win.h"

Window::CreateParams previewCreateParams(HWND parent) {
    RECT client{};
    ::GetClientRect(parent, &client);
    Window::CreateParams params;
    params.className = Window::registerClass(
        0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), nullptr);
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
    params.x = 0;
    params.y = 0;
    params.width = client.right - client.left;
    params.height = client.bottom - client.top;
    params.parent = parent;
    return params;
}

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
    return Window::create(previewCreateParams(parent));
}

LRESULT PreviewPictureWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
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
