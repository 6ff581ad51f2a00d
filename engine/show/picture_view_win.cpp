/*
 * Decodes image bytes into an owned Image and paints it in a child window. load swaps the picture
 * and repaints straight away. paint draws the optional frame, then a plain face or black
 * background, and then the picture at the spot and size that placePicture gives for the fit mode.
 * On an 8-bit display the picture is first reduced to a halftone palette.
 */
#include "engine/show/picture_view_win.h"

#include "engine/show/image_compose.h"
#include "engine/show/image_view_win.h"
#include "imaging/image.h"
#include "imaging/image_win.h"

PictureView::~PictureView() {
    destroy();
}

bool PictureView::create(HWND parent, const RECT& rect, UINT id) {
    CreateParams params;
    // The class is registered with the standard arrow cursor and no extra style bits.
    params.className = registerClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = WS_CHILD | WS_VISIBLE;
    params.place(parent, rect, id);
    return Window::create(params);
}

bool PictureView::load(const uint8_t* data, size_t length) {
    // The old picture goes first, so a failed decode leaves the view empty rather than showing
    // stale content.
    picture_.reset();
    auto image = std::make_unique<Image>();
    bool decoded = data != nullptr && image->decode(data, length, detectImageFormat(data, length));
    if (decoded)
        picture_ = std::move(image);
    // UpdateWindow paints at once instead of waiting for a later WM_PAINT. Before create there is
    // no window, so only the picture changes.
    if (hwnd() != nullptr) {
        ::InvalidateRect(hwnd(), nullptr, TRUE);
        ::UpdateWindow(hwnd());
    }
    return decoded;
}

SIZE PictureView::pictureSize() const {
    if (!picture_)
        return SIZE{0, 0};
    return SIZE{static_cast<LONG>(picture_->width()), static_cast<LONG>(picture_->height())};
}

void PictureView::paint(HDC dc) {
    RECT r{};
    ::GetClientRect(hwnd(), &r);
    if (border_) {
        // Shadow on the top and left edges and light on the bottom and right gives a sunken look.
        // The drawing area then shrinks by one pixel on each side, inside the frame.
        HPEN shadow = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
        HPEN light = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
        HGDIOBJ old = ::SelectObject(dc, shadow);
        ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        ::LineTo(dc, r.left, r.top);
        ::LineTo(dc, r.right - 1, r.top);
        ::SelectObject(dc, light);
        ::LineTo(dc, r.right - 1, r.bottom - 1);
        ::LineTo(dc, r.left, r.bottom - 1);
        ::SelectObject(dc, old);
        ::DeleteObject(shadow);
        ::DeleteObject(light);
        ::InflateRect(&r, -1, -1);
    }
    // A window only two pixels wide or high has nothing left inside its frame.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (!picture_) {
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
        return;
    }
    ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // The placement is relative to the inner area, so its position is offset by that area's
    // top-left corner.
    const PicturePlacement at =
        placePicture(picture_->width(), picture_->height(), static_cast<uint32_t>(r.right - r.left),
                     static_cast<uint32_t>(r.bottom - r.top), fit_);
    const int x = r.left + at.position.x;
    const int y = r.top + at.position.y;
    const int w = static_cast<int>(at.size.width);
    const int h = static_cast<int>(at.size.height);
    // A display with 8 bits per pixel in total, counted over all planes, is a 256-colour palette
    // device.
    if (::GetDeviceCaps(dc, PLANES) * ::GetDeviceCaps(dc, BITSPIXEL) == 8) {
        HPALETTE halftone = ::CreateHalftonePalette(dc);
        if (picture_->bitsPerPixel() > 8) // once: the picture stays 8-bit
            picture_->reduceTo8Bits(paletteColorTable(halftone), true);
        // The palette is selected as foreground, realized, and used for drawing. The old one is
        // then put back before the halftone palette is deleted.
        HPALETTE old = halftone != nullptr ? ::SelectPalette(dc, halftone, FALSE) : nullptr;
        ::RealizePalette(dc);
        drawImage(*picture_, dc, x, y, w, h);
        if (old != nullptr)
            ::SelectPalette(dc, old, FALSE);
        if (halftone != nullptr)
            ::DeleteObject(halftone);
        return;
    }
    drawImage(*picture_, dc, x, y, w, h);
}

LRESULT PictureView::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // painting covers the whole client area
    case WM_PAINT:
        paintClient([this](HDC dc, const RECT&) { paint(dc); });
        return 0;
    case WM_DESTROY:
        // The picture is released with the window, so hasPicture() is false after the window is
        // destroyed.
        picture_.reset();
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
