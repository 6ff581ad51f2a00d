/*
 * Holds the fixed 40-colour table and the window-free geometry and navigation that the popup asks
 * for. layoutPopup stacks the optional automatic box, the 8-by-5 colour grid and the optional
 * custom box from top to bottom. cell and boxAt convert between box numbers and pixels on that
 * layout, and initialBox and boxAfterKey pick the box to mark and the box an arrow key reaches.
 * fitPopup keeps the window on its monitor. Nothing here keeps state between calls: every result
 * follows from the arguments and the table.
 */
#include "engine/dialog/color_choices.h"

#include <algorithm>

namespace {

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// The order is the grid's reading order, so index 9 is row 1, column 1, counting from zero.
constexpr NamedColour kColours[kColourCount] = {
    {"Black", rgb(0, 0, 0)},
    {"Brown", rgb(165, 42, 0)},
    {"Dark Olive Green", rgb(0, 64, 64)},
    {"Dark Green", rgb(0, 85, 0)},
    {"Dark Teal", rgb(0, 0, 94)},
    {"Dark Blue", rgb(0, 0, 139)},
    {"Indigo", rgb(75, 0, 130)},
    {"Gray-80%", rgb(40, 40, 40)},
    {"Dark Red", rgb(139, 0, 0)},
    {"Orange", rgb(255, 104, 32)},
    {"Dark Yellow", rgb(139, 139, 0)},
    {"Green", rgb(0, 147, 0)},
    {"Teal", rgb(56, 142, 142)},
    {"Blue", rgb(0, 0, 255)},
    {"Blue-Gray", rgb(123, 123, 192)},
    {"Gray-50%", rgb(102, 102, 102)},
    {"Red", rgb(255, 0, 0)},
    {"Light Orange", rgb(255, 173, 91)},
    {"Lime", rgb(50, 205, 50)},
    {"Sea Green", rgb(60, 179, 113)},
    {"Aqua", rgb(127, 255, 212)},
    {"Light Blue", rgb(125, 158, 192)},
    {"Violet", rgb(128, 0, 128)},
    {"Gray-40%", rgb(127, 127, 127)},
    {"Pink", rgb(255, 192, 203)},
    {"Gold", rgb(255, 215, 0)},
    {"Yellow", rgb(255, 255, 0)},
    {"Bright Green", rgb(0, 255, 0)},
    {"Turquoise", rgb(64, 224, 208)},
    {"Skyblue", rgb(192, 255, 255)},
    {"Plum", rgb(72, 0, 72)},
    {"Gray-25%", rgb(192, 192, 192)},
    {"Rose", rgb(255, 228, 225)},
    {"Tan", rgb(210, 180, 140)},
    {"Light Yellow", rgb(255, 255, 224)},
    {"Pale Green ", rgb(152, 251, 152)}, // the trailing blank is the name's own
    {"Pale Turquoise", rgb(175, 238, 238)},
    {"Pale Blue", rgb(104, 131, 139)},
    {"Lavender", rgb(230, 230, 250)},
    {"White", rgb(255, 255, 255)},
};

constexpr int kLast = kColourCount - 1;

// The next box in the ring automatic, 0 .. 39, custom.
int after(int box, bool hasAutomatic, bool hasCustom) {
    if (box == kAutomaticBox)
        return 0;
    if (box >= 0 && box < kLast)
        return box + 1;
    // After the last colour comes the custom box if there is one. From custom, or from the last
    // colour without it, the ring wraps to automatic or, without that, to colour 0.
    if (box == kLast && hasCustom)
        return kCustomBox;
    return hasAutomatic ? kAutomaticBox : 0; // past the end: round to the start
}

// The previous box in the same ring.
int before(int box, bool hasAutomatic, bool hasCustom) {
    if (box == kCustomBox)
        return kLast;
    if (box > 0)
        return box - 1;
    if (box == 0 && hasAutomatic)
        return kAutomaticBox;
    // Before colour 0 without an automatic box, or before the automatic box itself, the ring wraps
    // to custom when it exists, else to colour 39.
    return hasCustom ? kCustomBox : kLast; // before the start: round to the end
}

} // namespace

std::span<const NamedColour> namedColours() {
    return kColours;
}

PopupRect PopupLayout::cell(int index) const {
    // An index outside the table gives an empty rectangle.
    if (index < 0 || index >= kColourCount)
        return {};
    // Worked: with box 18, margin 2 and the grid's top at 32, index 10 is column 2, row 1, so its
    // cell spans x 38..56 and y 50..68.
    const int left = (index % kColourColumns) * box + margin;
    const int top = (index / kColourColumns) * box + coloursTop;
    return {left, top, left + box, top + box};
}

int PopupLayout::boxAt(int x, int y) const {
    // The text boxes are tested first and sit outside the grid's rows.
    if (hasCustom && custom.contains(x, y))
        return kCustomBox;
    if (hasAutomatic && automatic.contains(x, y))
        return kAutomaticBox;
    // Integer division truncates toward zero, so without this check a point at x 1 with margin 2
    // would land in column 0.
    if (x < margin || y < coloursTop)
        return kNoBox;
    // Worked: with margin 2 and the grid's top at 2, the point (40, 25) gives column 2 and row 1,
    // which is box 10.
    const int column = (x - margin) / box, row = (y - coloursTop) / box;
    if (column >= kColourColumns || row >= kColourRows)
        return kNoBox;
    return row * kColourColumns + column;
}

PopupLayout layoutPopup(int box, int margin, bool hasAutomatic, bool hasCustom, int textWidth,
                        int textHeight) {
    PopupLayout l;
    l.box = box;
    l.margin = margin;
    l.hasAutomatic = hasAutomatic;
    l.hasCustom = hasCustom;
    // With no texts, box 18 and margin 2 give a popup of 148 by 94.
    l.width = 2 * margin + kColourColumns * box;
    l.height = kColourRows * box + 2 * margin;
    l.coloursTop = margin;
    if (hasAutomatic || hasCustom) {
        // The text boxes span the popup's width, and the popup widens when the wider text plus its
        // margins needs more room.
        l.width = std::max(l.width, textWidth + 2 * margin);
        // The 2-pixel steps of the 96-dpi layout are the margin.
        const int text = textHeight + 5 * margin; // a text box's height
        if (hasAutomatic) {
            // Worked with box 18, margin 2 and 16-pixel text: text is 26, the automatic box spans
            // y 2..30 with height 28, the grid starts at 32, and the height grows from 94 to 126.
            l.automatic = {margin, margin, l.width - margin, 2 * margin + text};
            l.coloursTop += l.automatic.height() + margin;
            l.height += l.automatic.height() + 2 * margin;
        }
        if (hasCustom) {
            // The custom box starts at the current bottom, which already includes a margin below
            // the grid; continuing the example, it spans y 126..154 and the height ends at 158.
            l.custom = {margin, l.height, l.width - margin, l.height + margin + text};
            l.height += l.custom.height() + 2 * margin;
        }
    }
    return l;
}

int initialBox(uint32_t colour, uint32_t automatic, bool hasAutomatic, bool hasCustom) {
    // The automatic box wins over a table colour equal to the automatic colour.
    if (hasAutomatic && colour == automatic)
        return kAutomaticBox;
    for (int i = 0; i < kColourCount; ++i)
        if (kColours[i].colour == colour)
            return i;
    return hasCustom ? kCustomBox : kNoBox;
}

int boxAfterKey(int from, PopupKey key, bool hasAutomatic, bool hasCustom, int initial) {
    if (from == kNoBox) {
        if (initial != kNoBox)
            return initial;
        return key == PopupKey::Right || key == PopupKey::Down ? 0 : kLast;
    }
    switch (key) {
    case PopupKey::Right:
        return after(from, hasAutomatic, hasCustom);
    case PopupKey::Left:
        return before(from, hasAutomatic, hasCustom);
    case PopupKey::Down:
        // Down stays in the grid while a row below exists: 31 goes to 39, but 33 would pass the
        // last index, so it leaves as Right from 39 does, to custom, automatic or colour 0.
        if (from >= 0 && from + kColourColumns <= kLast)
            return from + kColourColumns;
        // From the automatic or custom box, Down acts as Right.
        return from >= 0 ? after(kLast, hasAutomatic, hasCustom)
                         : after(from, hasAutomatic, hasCustom);
    case PopupKey::Up:
        if (from >= kColourColumns)
            return from - kColourColumns;
        // Up from row 0 leaves as Left from colour 0 does; from a text box, Up acts as Left.
        return from >= 0 ? before(0, hasAutomatic, hasCustom)
                         : before(from, hasAutomatic, hasCustom);
    }
    return from;
}

void fitPopup(int& x, int& y, int width, int height, int ownerHeight, const PopupRect& area) {
    // Worked: in an area 1920 wide, a 148-wide popup at x 1850 moves left by 78 to 1772. The
    // left-edge check runs after this and wins when the popup is wider than the area.
    if (x + width > area.right)
        x -= x + width - area.right;
    if (x < area.left)
        x = area.left;
    if (y + height > area.bottom)
        y -= height + ownerHeight;
    // The top clamp runs last, so a popup taller than the area keeps its top edge inside it.
    if (y < area.top)
        y = area.top;
}
