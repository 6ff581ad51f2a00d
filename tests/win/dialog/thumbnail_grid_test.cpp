// The thumbnail grid in this process: its rows and scroll range for the
// client size, the selection it starts with, a click's selection, and the
// Wallpaper page's reading of the desktop's position values.
#include "engine/dialog/thumbnail_grid.h"
#include "engine/dialog/wallpaper_page.h"
#include "tests/win/dialog/dialog_util.h"

#include <map>

using namespace dialog_test;

namespace {

class Grid : public testing::Test {
protected:
    void SetUp() override {
        parent_ = ::CreateWindowExA(0, "STATIC", "grid test", WS_POPUP, 0, 0, 600, 600, nullptr,
                                    nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        grid_.destroy();
        ::DestroyWindow(parent_);
    }
    // A grid whose client area is `width` wide (the scroll bar and the edge
    // come on top) holding `items` pictures numbered 10, 11, 12, ...
    void make(int width, int items) {
        RECT r{0, 0, width, 300};
        ASSERT_TRUE(grid_.create(parent_, r, 100, WS_CHILD | WS_VISIBLE));
        RECT client{};
        ::GetClientRect(grid_.hwnd(), &client);
        r.right += width - client.right;
        ::MoveWindow(grid_.hwnd(), 0, 0, r.right, r.bottom, FALSE);
        const std::vector<uint8_t> picture = solidBmp(8, 8, 200, 30, 30);
        for (int i = 0; i < items; ++i)
            ASSERT_TRUE(grid_.addItem(picture.data(), picture.size(), "x", 10 + i, false));
        grid_.updateLayout();
    }
    SCROLLINFO scroll() const {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(grid_.hwnd(), SB_VERT, &info);
        return info;
    }
    HWND parent_ = nullptr;
    ThumbnailGrid grid_;
};

TEST_F(Grid, RowsFollowTheColumnsThatFit) {
    // Four small cells need 4 x 81 - 2 = 322 pixels; 18 items make 5 rows,
    // of which (298 + 2) / 72 = 4 fill a page.
    make(322, 18);
    SCROLLINFO info = scroll();
    EXPECT_EQ(info.nMin, 1);
    EXPECT_EQ(info.nMax, 5);
    EXPECT_EQ(info.nPage, 4u);
    EXPECT_EQ(info.nPos, 1);
}

TEST_F(Grid, TenItemsInFourColumnsMakeThreeRows) {
    make(322, 10);
    EXPECT_EQ(scroll().nMax, 3);
}

TEST_F(Grid, TooNarrowForACellGivesARowPerItem) {
    make(70, 5);
    EXPECT_EQ(scroll().nMax, 5);
}

TEST_F(Grid, TheFirstCellStartsSelectedAndAClickMovesTheSelection) {
    make(322, 6);
    EXPECT_EQ(grid_.selectedItemNumber(), 10);
    const LPARAM secondRow = MAKELPARAM(4 + 81 + 30, 4 + 72 + 30); // cell 5
    ::SendMessageA(grid_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, secondRow);
    EXPECT_EQ(grid_.selectedItemNumber(), 15);
    const LPARAM gap = MAKELPARAM(4 + 75 + 3, 30); // between cells 0 and 1
    ::SendMessageA(grid_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, gap);
    EXPECT_EQ(grid_.selectedItemNumber(), 15);
    const LPARAM empty = MAKELPARAM(4 + 2 * 81 + 30, 4 + 72 + 30); // cell 6: no item
    ::SendMessageA(grid_.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, empty);
    EXPECT_EQ(grid_.selectedItemNumber(), 15);
}

TEST_F(Grid, AnEmptyGridHasNoSelection) {
    make(322, 0);
    EXPECT_EQ(grid_.selectedItemNumber(), -1);
    EXPECT_EQ(grid_.itemCount(), 0);
}

// On a 256-colour display a picture is reduced to the halftone palette with
// error diffusion when it is added, so a colour between the palette's shows
// as a pattern of palette colours; on other displays it is drawn as it is.
// The program runs once on each kind of display.
TEST_F(Grid, PicturesAreReducedOnlyOnA256ColourDisplay) {
    HDC screen = ::GetDC(nullptr);
    const bool palette = ::GetDeviceCaps(screen, PLANES) * ::GetDeviceCaps(screen, BITSPIXEL) == 8;
    ::ReleaseDC(nullptr, screen);
    ::SetWindowPos(parent_, HWND_TOP, 0, 0, 400, 320, SWP_SHOWWINDOW);
    RECT r{0, 0, 400, 300};
    ASSERT_TRUE(grid_.create(parent_, r, 100, WS_CHILD | WS_VISIBLE));
    const std::vector<uint8_t> picture = solidBmp(63, 44, 100, 150, 210);
    ASSERT_TRUE(grid_.addItem(picture.data(), picture.size(), "x", 0, false));
    grid_.updateLayout();
    ::RedrawWindow(parent_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The middle of the picture area of the first cell.
    POINT p{4 + 6 + 20, 4 + 6 + 12};
    ::ClientToScreen(grid_.hwnd(), &p);
    auto colours = [&] {
        std::vector<uint32_t> seen = captureScreen(RECT{p.x, p.y, p.x + 16, p.y + 16});
        std::sort(seen.begin(), seen.end());
        return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
    };
    int distinct = colours();
    for (DWORD start = ::GetTickCount();
         (palette ? distinct < 2 : distinct != 1) && ::GetTickCount() - start < 5000;
         distinct = colours())
        ::Sleep(20);
    if (palette) {
        EXPECT_GE(distinct, 2) << "no error diffusion on the 256-colour display";
    } else {
        EXPECT_EQ(distinct, 1);
        const uint32_t shown = captureScreen(RECT{p.x, p.y, p.x + 1, p.y + 1}).at(0);
        EXPECT_EQ(shown, 0x6496D2u) << "drawn as it is";
    }
}

// A grid over a thumbnail source that counts what it is asked for.
class LazyGrid : public Grid {
protected:
    // `items` cells numbered 0, 1, 2, ... in a grid 322 x 300: four columns,
    // five rows in view (the fifth in part), four to a page.
    void make(int items) {
        ASSERT_TRUE(grid_.create(parent_, RECT{0, 0, 322, 300}, 100, WS_CHILD | WS_VISIBLE));
        RECT client{};
        ::GetClientRect(grid_.hwnd(), &client);
        ::MoveWindow(grid_.hwnd(), 0, 0, 322 + 322 - client.right, 300 + 300 - client.bottom,
                     FALSE);
        grid_.setThumbnailSource([this](int n, std::vector<uint8_t>& data) {
            ++reads_[n];
            if (n % 7 == 3)
                return false; // a record that does not read
            data = n % 7 == 5 ? std::vector<uint8_t>{'n', 'o', 't'} : picture_;
            return true;
        });
        for (int n = 0; n < items; ++n)
            ASSERT_TRUE(grid_.addItem("x", n, false));
        grid_.updateLayout();
    }
    void paint() { ::SendMessageA(grid_.hwnd(), WM_PAINT, 0, 0); }
    int reads() const {
        int total = 0;
        for (const auto& [n, count] : reads_)
            total += count;
        return total;
    }
    std::map<int, int> reads_;
    std::vector<uint8_t> picture_ = solidBmp(63, 44, 200, 30, 30);
};

TEST_F(LazyGrid, OnlyTheCellsInViewAreReadAndDecoded) {
    make(1000);
    EXPECT_EQ(reads(), 0) << "read before painting";
    paint();
    // Rows 1 to 5, the fifth in part: items 0 to 19.
    EXPECT_EQ(reads(), 20);
    EXPECT_EQ(reads_.size(), 20u);
    EXPECT_EQ(reads_.rbegin()->first, 19);
    // Items 3, 10, 17 do not read and 5, 12, 19 do not decode.
    EXPECT_EQ(grid_.heldPictureCount(), 14);
    paint();
    EXPECT_EQ(reads(), 20) << "read again for a second painting";
}

TEST_F(LazyGrid, ScrollingReadsEachCellOnceAndHoldsAFewScreens) {
    make(1000);
    paint();
    const int limit = grid_.heldPictureLimit();
    EXPECT_EQ(limit, ThumbnailGrid::kScreensHeld * 20);
    // Row by row to the end: each step reads the row that comes into view.
    for (int row = 2; row <= 250 - 4 + 1; ++row) {
        ASSERT_TRUE(grid_.wheel(0, -WHEEL_DELTA));
        paint();
        ASSERT_EQ(reads(), std::min(1000, 4 * (row + 4))) << "row " << row;
        ASSERT_LE(grid_.heldPictureCount(), limit) << "row " << row;
    }
    for (const auto& [n, count] : reads_)
        EXPECT_EQ(count, 1) << "item " << n;
    // Back a screen: those pictures are still held.
    for (int i = 0; i < 4; ++i)
        grid_.wheel(0, WHEEL_DELTA);
    paint();
    EXPECT_EQ(reads(), 1000);
    // The top was let go long ago: read again, except what is known not to decode.
    ::SendMessageA(grid_.hwnd(), WM_VSCROLL, SB_TOP, 0);
    paint();
    EXPECT_EQ(reads(), 1000 + 14);
    EXPECT_EQ(reads_[0], 2);
    EXPECT_EQ(reads_[3], 1);
    EXPECT_EQ(reads_[5], 1);
    EXPECT_LE(grid_.heldPictureCount(), limit);
    // The selection and the item numbers are the cells', whatever is held.
    EXPECT_EQ(grid_.selectedItemNumber(), 0);
}

TEST(WallpaperPosition, FromTheDesktopValues) {
    const struct {
        const char* tile;
        const char* style;
        int position;
    } cases[] = {{"0", "2", 2}, {"1", "0", 1},  {"0", "0", 0},  {"0", "1", 1}, {"", "", 0},
                 {"1", "2", 1}, {"0", "10", 1}, {"0", "2 ", 2}, {"x", "y", 0}};
    for (const auto& t : cases)
        EXPECT_EQ(wallpaperPositionFor(t.tile, t.style), t.position)
            << "\"" << t.tile << "\" \"" << t.style << "\"";
}

} // namespace
