// The show's views on a 256-colour display: pictures reduced to a palette,
// custom background and eyedrop ignored, the halftone palette in preview.
#include "engine/show/picture_view_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <set>

using namespace showtest;

namespace {

// Gathers a palette's colours as 0xRRGGBB values, the same form as the pixels read from the
// compose buffer, so the two can be compared directly; GetPaletteEntries returns how many entries
// it copied (at most 256), and a failed call gives 0 and an empty set.
std::set<uint32_t> paletteColours(HPALETTE palette) {
    PALETTEENTRY entries[256] = {};
    UINT n = ::GetPaletteEntries(palette, 0, 256, entries);
    std::set<uint32_t> colours;
    for (UINT i = 0; i < n; ++i)
        colours.insert(static_cast<uint32_t>(entries[i].peRed) << 16 |
                       static_cast<uint32_t>(entries[i].peGreen) << 8 | entries[i].peBlue);
    return colours;
}

// Red rises with x, green with y and blue with both; for x = 10, y = 20 this is red 40, green 80,
// blue 60, and for images up to 64 wide (x, y ≤ 63) each channel stays at or below 252, so no
// channel spills into the next byte.
uint32_t gradient(uint32_t x, uint32_t y) {
    return (x * 4) << 16 | (y * 4) << 8 | ((x + y) * 2);
}

struct PaletteCase {
    const char* name;
    int32_t palette; // 0 optimized, 1 uniform
    bool preview;
    // Whether the palette the view ends up using must hold exactly the halftone palette's colours.
    bool halftoneExpected;
};

TEST(PaletteDisplay, ComposedPictureUsesOnlyThePaletteAndABlackBackground) {
    const PaletteCase cases[] = {
        {"uniform", 1, false, true},
        {"optimized", 0, false, false},
        {"optimized in preview is halftone", 0, true, true},
    };
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                                    nullptr, nullptr, nullptr);
    HDC screen = ::GetDC(nullptr);
    // The halftone palette of the screen serves only as a reference set of colours; it is deleted
    // after the loop.
    HPALETTE halftone = ::CreateHalftonePalette(screen);
    ::ReleaseDC(nullptr, screen);
    const std::set<uint32_t> halftoneColours = paletteColours(halftone);
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.name);
        SlideShowWnd window(testSettings(), imageContent());
        ASSERT_TRUE(c.preview ? window.createPreview(parent) : window.createFullScreen());
        window.startShow();
        // Every case depends on a 256-colour display; elsewhere the assertion stops the test.
        ASSERT_TRUE(window.imageView().paletteDisplay());
        auto request = imageRequest(makeImage(64, 64, gradient), 0, 1);
        request->palette = c.palette;
        request->background = RGB(0, 255, 0); // ignored here
        request->eyedrop = 1;                 // ignored here
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        // SendMessage returns only after the window has handled the request, so the event must
        // already be set without pumping.
        ASSERT_EQ(::WaitForSingleObject(window.effectEvent(), 0),
                  static_cast<DWORD>(WAIT_OBJECT_0));

        EXPECT_EQ(window.imageView().image()->bitsPerPixel(), 8u);
        HPALETTE used = window.imageView().currentPalette();
        ASSERT_NE(used, nullptr);
        const std::set<uint32_t> allowed = paletteColours(used);
        EXPECT_EQ(allowed == halftoneColours, c.halftoneExpected);
        Pixels p = readBitmap(window.imageView().composeBuffer());
        // A corner the 64 by 64 picture does not reach must read 0 even though the request asked
        // for a green background.
        EXPECT_EQ(p.at(p.width - 1, p.height - 1), 0u) << "background must stay black";
        int outside = 0;
        // Each pixel, black included, must be one of the palette's colours, so black has to be a
        // palette entry.
        for (uint32_t v : p.data)
            outside += allowed.count(v) == 0;
        EXPECT_EQ(outside, 0) << "colours outside the palette";
        window.destroy();
        pumpPending();
    }
    ::DeleteObject(halftone);
    ::DestroyWindow(parent);
}

TEST(PaletteDisplay, PictureViewReducesItsPictureOnceOnTheFirstPaint) {
    HWND host = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                  100, nullptr, nullptr, nullptr, nullptr);
    PictureView view;
    RECT area{0, 0, 100, 100};
    ASSERT_TRUE(view.create(host, area, 100));
    std::vector<uint8_t> bmp = makeImage(50, 50, gradient)->encodeBmp();
    ASSERT_TRUE(view.load(bmp.data(), bmp.size()));
    // Pumping lets the view paint for the first time, which is where the picture is reduced to 8
    // bits.
    pumpPending();
    ASSERT_NE(view.picture(), nullptr);
    EXPECT_EQ(view.picture()->bitsPerPixel(), 8u);
    // Snapshot of the picture's 50 rows, stride bytes each, taken after the first paint.
    std::vector<uint8_t> first(view.picture()->bits(),
                               view.picture()->bits() + view.picture()->stride() * 50);
    ::InvalidateRect(view.hwnd(), nullptr, TRUE);
    ::UpdateWindow(view.hwnd());
    // A second, forced paint must leave every byte of the reduced picture as it was.
    EXPECT_EQ(std::vector<uint8_t>(view.picture()->bits(),
                                   view.picture()->bits() + view.picture()->stride() * 50),
              first)
        << "a later paint must not reduce again";
    view.destroy();
    ::DestroyWindow(host);
    pumpPending();
}

} // namespace
