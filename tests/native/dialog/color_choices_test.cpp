// The colour popup's choices without a window: the table, the boxes a point
// or an arrow key leads to, the layout at 96 dpi and above, and the fitting
// on the screen.
#include "engine/dialog/color_choices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    // Red in the low byte and blue in bits 16 to 23, the platform's COLORREF layout.
    return r | (g << 8) | (b << 16);
}

TEST(ColorChoices, FortyNamedColoursInReadingOrder) {
    const auto colours = namedColours();
    ASSERT_EQ(colours.size(), 40u);
    const struct {
        int index;
        const char* name;
        uint32_t colour;
    } cases[] = {
        {0, "Black", rgb(0, 0, 0)},
        {1, "Brown", rgb(165, 42, 0)},
        {9, "Orange", rgb(255, 104, 32)},
        {16, "Red", rgb(255, 0, 0)},
        {20, "Aqua", rgb(127, 255, 212)},
        {29, "Skyblue", rgb(192, 255, 255)},
        {35, "Pale Green ", rgb(152, 251, 152)},
        {37, "Pale Blue", rgb(104, 131, 139)},
        {39, "White", rgb(255, 255, 255)},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.index);
        EXPECT_EQ(colours[static_cast<size_t>(t.index)].name, t.name);
        EXPECT_EQ(colours[static_cast<size_t>(t.index)].colour, t.colour);
    }
    std::set<std::string_view> names;
    for (const NamedColour& c : colours)
        names.insert(c.name);
    // Names must be unique among the 40.
    EXPECT_EQ(names.size(), 40u) << "a name is repeated";
}

TEST(ColorChoices, InitialBox) {
    const uint32_t black = 0, odd = rgb(12, 34, 56);
    const struct {
        uint32_t colour;
        bool automatic, custom;
        // The automatic box wins when the colour equals the automatic colour and that box is
        // shown. Otherwise a table match gives its index, an unmatched colour goes to the custom
        // box if shown, and with neither there is no box.
        int box;
    } cases[] = {
        {black, true, true, kAutomaticBox}, // the automatic colour first
        {black, false, true, 0},
        {rgb(255, 0, 0), true, true, 16},
        {odd, true, true, kCustomBox},
        {odd, true, false, kNoBox},
    };
    for (const auto& t : cases)
        EXPECT_EQ(initialBox(t.colour, black, t.automatic, t.custom), t.box) << t.colour;
}

TEST(ColorChoices, ArrowKeys) {
    using K = PopupKey;
    const struct {
        int from;
        K key;
        bool automatic, custom;
        // The grid has 8 columns, so Right from 7 goes to 8 and Down from 3 goes to 11. Right runs
        // in a ring: automatic, 0 to 39, custom, back to automatic, skipping boxes that are not
        // shown, and Left runs the same ring backwards. Down from the bottom row acts as Right
        // from 39, and Up from the top row acts as Left from 0.
        int to;
    } cases[] = {
        {0, K::Right, true, true, 1},
        {7, K::Right, true, true, 8}, // the last column to the next row
        {39, K::Right, true, true, kCustomBox},
        {39, K::Right, true, false, kAutomaticBox},
        {39, K::Right, false, false, 0},
        {kAutomaticBox, K::Right, true, true, 0},
        {kCustomBox, K::Right, true, true, kAutomaticBox},
        {kCustomBox, K::Right, false, true, 0},
        {5, K::Left, true, true, 4},
        {0, K::Left, true, true, kAutomaticBox},
        {0, K::Left, false, true, kCustomBox},
        {0, K::Left, false, false, 39},
        {kAutomaticBox, K::Left, true, true, kCustomBox},
        {kAutomaticBox, K::Left, true, false, 39},
        {kCustomBox, K::Left, true, true, 39},
        {3, K::Down, true, true, 11},
        {33, K::Down, true, true, kCustomBox}, // the bottom row overflows as Right
        {33, K::Down, false, false, 0},
        {kAutomaticBox, K::Down, true, true, 0},
        {kCustomBox, K::Down, true, true, kAutomaticBox},
        {11, K::Up, true, true, 3},
        {3, K::Up, true, true, kAutomaticBox}, // the top row underflows as Left
        {3, K::Up, false, false, 39},
        {kAutomaticBox, K::Up, true, true, kCustomBox},
        {kCustomBox, K::Up, true, true, 39},
    };
    for (const auto& t : cases)
        EXPECT_EQ(boxAfterKey(t.from, t.key, t.automatic, t.custom), t.to)
            << "from " << t.from << " key " << static_cast<int>(t.key);
    // From no box, the first key lands on the initial colour's box.
    EXPECT_EQ(boxAfterKey(kNoBox, K::Left, true, true, 16), 16);
    // Without an initial box, Down lands on the first colour and Up on the last, as if stepping in
    // from outside the grid.
    EXPECT_EQ(boxAfterKey(kNoBox, K::Down, true, true, kNoBox), 0);
    EXPECT_EQ(boxAfterKey(kNoBox, K::Up, true, true, kNoBox), 39);
}

TEST(ColorChoices, LayoutAt96Dpi) {
    // Texts 60 x 13 pixels: narrower than the 148-pixel colour grid.
    const PopupLayout l = layoutPopup(18, 2, true, true, 60, 13);
    // Box 18 and margin 2: 8 columns give 8 × 18 + 2 × 2 = 148. The 60-pixel text is narrower, so
    // it does not set the width. The text height of 13 grows to 23.
    EXPECT_EQ(l.width, 148);
    const int text = 13 + 4 * 2 + 2; // T
    EXPECT_EQ(l.automatic.left, 2);
    EXPECT_EQ(l.automatic.top, 2);
    EXPECT_EQ(l.automatic.right, 146);
    EXPECT_EQ(l.automatic.bottom, text + 4);
    EXPECT_EQ(l.cell(0).top, 2 + l.automatic.height() + 2);
    EXPECT_EQ(l.cell(9).left, 2 + 18);
    EXPECT_EQ(l.cell(9).top, l.cell(0).top + 18);
    // 94 is the grid's height, 5 rows × 18 + 2 × 2. The custom box starts below it, the automatic
    // box and a gap of 4.
    const int h = 94 + l.automatic.height() + 4;
    EXPECT_EQ(l.custom.top, h);
    EXPECT_EQ(l.custom.bottom, h + 2 + text);
    EXPECT_EQ(l.height, h + l.custom.height() + 4);

    const PopupLayout plain = layoutPopup(18, 2, false, false, 0, 0);
    EXPECT_EQ(plain.width, 148);
    // Without either text box, the popup is just the 148 × 94 grid.
    EXPECT_EQ(plain.height, 94);
    EXPECT_TRUE(plain.automatic.empty());
    EXPECT_TRUE(plain.custom.empty());

    const PopupLayout wide = layoutPopup(18, 2, true, false, 200, 13);
    // A 200-pixel text plus two 2-pixel margins gives 204.
    EXPECT_EQ(wide.width, 204) << "a wider text widens the popup";
}

TEST(ColorChoices, BoxUnderAPoint) {
    const PopupLayout l = layoutPopup(18, 2, true, true, 60, 13);
    const int top = l.cell(0).top;
    const struct {
        int x, y, box;
    } cases[] = {
        {10, 5, kAutomaticBox},
        {2, top, 0},
        {2 + 18 * 7 + 17, top + 17, 7},
        {2 + 18 * 2, top + 18 * 4, 34},
        {1, top + 5, kNoBox}, // the margin
        {10, l.custom.top + 3, kCustomBox},
    };
    // Column 2 and row 4 lie at 2 + 18 × 2 and top + 18 × 4, which is box 4 × 8 + 2 = 34. x = 1 is
    // inside the margin.
    for (const auto& t : cases)
        EXPECT_EQ(l.boxAt(t.x, t.y), t.box) << t.x << ", " << t.y;
    for (int i = 0; i < kColourCount; ++i) {
        const PopupRect c = l.cell(i);
        EXPECT_EQ(l.boxAt(c.left, c.top), i);
        // Cells are half-open: the last pixel in is right − 1, bottom − 1.
        EXPECT_EQ(l.boxAt(c.right - 1, c.bottom - 1), i);
    }
}

TEST(ColorChoices, SizesScaleWithTheDpi) {
    const struct {
        int dpi, row, box, margin;
    } cases[] = {{96, 21, 18, 2}, {120, 26, 23, 3}, {144, 32, 27, 3}, {192, 42, 36, 4}};
    // Values scale by dpi / 96 and round half up: 18 × 120 / 96 = 22.5 becomes 23, 2 × 120 / 96 =
    // 2.5 becomes 3, and 21 × 120 / 96 = 26.25 becomes 26.
    for (const auto& t : cases) {
        EXPECT_EQ(scaleForDpi(21, t.dpi), t.row) << t.dpi;
        EXPECT_EQ(scaleForDpi(18, t.dpi), t.box) << t.dpi;
        EXPECT_EQ(scaleForDpi(2, t.dpi), t.margin) << t.dpi;
    }
}

TEST(ColorChoices, FittingOnTheScreen) {
    // The popup is 148 × 152 and its owner is 20 high. Past the right edge, x becomes 1024 − 148 =
    // 876, and a negative x or y becomes 0. When 700 + 152 passes the bottom at 738, the popup
    // goes above the owner: 700 − 152 − 20 = 528.
    const PopupRect area{0, 0, 1024, 738}; // a work area above a task bar
    const struct {
        int x, y, toX, toY;
    } cases[] = {
        {100, 100, 100, 100}, {1000, 100, 1024 - 148, 100},    // past the right edge
        {-20, 100, 0, 100},   {100, 700, 100, 700 - 152 - 20}, // above the 20-pixel owner
        {100, -5, 100, 0},
    };
    for (const auto& t : cases) {
        int x = t.x, y = t.y;
        fitPopup(x, y, 148, 152, 20, area);
        EXPECT_EQ(x, t.toX) << t.x << ", " << t.y;
        EXPECT_EQ(y, t.toY) << t.x << ", " << t.y;
    }
}

} // namespace
