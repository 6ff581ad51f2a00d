// The thumbnail grid in this process: its rows and scroll range for the
// client size, the selection it starts with, a click's selection, and the
// Wallpaper page's reading of the desktop's position values.
#include "engine/dialog/thumbnail_grid.h"
#include "engine/dialog/wallpaper_page.h"
#include "tests/win/dialog/dialog_util.h"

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
