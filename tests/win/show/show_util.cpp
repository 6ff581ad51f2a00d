#include "tests/win/show/show_util.h"

#include "tests/win/harness/win_harness.h"

#include <cstring>

namespace showtest {

Pixels readBitmap(HBITMAP bitmap) {
    Pixels p;
    BITMAP bm{};
    if (::GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return p;
    p.width = bm.bmWidth;
    p.height = bm.bmHeight;
    p.data.resize(static_cast<size_t>(p.width) * p.height);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(p.height), p.data.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    for (uint32_t& v : p.data)
        v &= 0x00FFFFFFu;
    return p;
}

Pixels readScreen(const RECT& rect) {
    // Wine hands drawing on to the display at intervals while messages are
    // processed; let that happen first.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 150) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpPending();
    }
    Pixels p;
    p.width = rect.right - rect.left;
    p.height = rect.bottom - rect.top;
    p.data = harness::captureScreen(rect);
    return p;
}

std::unique_ptr<Image> makeImage(uint32_t width, uint32_t height,
                                 const std::function<uint32_t(uint32_t, uint32_t)>& colour) {
    auto image = std::make_unique<Image>();
    image->create(width, height, 24);
    image->setSourceSize(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image->row(y);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return image;
}

std::unique_ptr<Image> solidImage(uint32_t width, uint32_t height, uint32_t rgb) {
    return makeImage(width, height, [rgb](uint32_t, uint32_t) { return rgb; });
}

SaverSettings testSettings() {
    SaverSettings s;
    std::memset(&s, 0, sizeof s);
    s.images.resample = 1;
    s.images.alignment = 5;
    s.images.transitionPriority = 2;
    s.mouse.sensitivity = 1;
    std::strcpy(s.captions.faceName, "Tahoma");
    s.captions.size = 24;
    return s;
}

ContentInfo imageContent() {
    ContentInfo c{};
    c.hasImages = 1;
    return c;
}

std::unique_ptr<ShowImageRequest> imageRequest(std::unique_ptr<Image> image, int32_t size,
                                               int32_t alignment) {
    auto r = std::make_unique<ShowImageRequest>();
    r->image = std::move(image);
    r->size = size;
    r->alignment = alignment;
    r->resample = 1;
    return r;
}

bool takeClose(HWND window) {
    MSG msg;
    bool found = false;
    // WM_QUIT (posted when a show window is destroyed) comes whatever the filter.
    while (::PeekMessageA(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        found |= msg.message == WM_CLOSE;
    return found;
}

} // namespace showtest
