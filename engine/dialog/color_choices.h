#pragma once
// What the colour popup offers and how it is laid out, without a window: the
// 40 named colours, the boxes of the popup (an "Automatic" box above the
// colours, a "More Colors..." box below them, each only when it has a text),
// which box a point or an arrow key leads to, and where the popup goes so it
// stays on the screen. Sizes are pixels at the display's DPI; the popup
// scales its 96-dpi sizes before asking. Portable: no <windows.h>.
#include <cstdint>
#include <span>
#include <string_view>

struct NamedColour {
    std::string_view name;
    uint32_t colour; // 0x00BBGGRR
};

inline constexpr int kColourCount = 40;
inline constexpr int kColourColumns = 8;
inline constexpr int kColourRows = 5;

// The 40 colours in the popup's reading order (8 per row).
std::span<const NamedColour> namedColours();

// A box of the popup: a colour index 0 to 39, or one of these.
enum : int { kNoBox = -1, kCustomBox = -2, kAutomaticBox = -3 };

struct PopupRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool empty() const { return right <= left || bottom <= top; }
};

struct PopupLayout {
    int box = 18;   // a colour cell's side
    int margin = 2; // around the cells and the text boxes
    int width = 0, height = 0;
    bool hasAutomatic = false, hasCustom = false;
    PopupRect automatic; // empty without the automatic text
    PopupRect custom;    // empty without the custom text
    int coloursTop = 0;  // the first row of cells

    PopupRect cell(int index) const;
    // The box under a point of the popup's window: the custom box, the
    // automatic box, else a colour cell; kNoBox where there is none.
    int boxAt(int x, int y) const;
};

// The popup's boxes for a cell size and margin, given the size of the wider
// and the taller of its two texts (zero sizes for a text that is empty).
PopupLayout layoutPopup(int box, int margin, bool hasAutomatic, bool hasCustom, int textWidth,
                        int textHeight);

// The box of the colour the popup opens on: the automatic box when the colour
// is the automatic colour and that box exists, else the first table colour
// equal to it, else the custom box when it exists, else kNoBox.
int initialBox(uint32_t colour, uint32_t automatic, bool hasAutomatic, bool hasCustom);

enum class PopupKey { Left, Right, Up, Down };
// The box an arrow key moves to from `from`. The boxes form a ring in reading
// order (automatic, the colours, custom); Up and Down move a row within the
// colours and leave them at the top and bottom as Left and Right do at the
// ends. From no box the key lands on `initial` (or, when that is none too, on
// the first colour for Right and Down and the last for Left and Up).
int boxAfterKey(int from, PopupKey key, bool hasAutomatic, bool hasCustom, int initial = kNoBox);

// Where a popup placed at (x, y) goes so that it lies inside `area` (the
// monitor's work area): moved left when it passes the right edge, right when
// it passes the left edge, and above its owner (up by its own height plus the
// owner's) when it passes the bottom; never above the area's top.
void fitPopup(int& x, int& y, int width, int height, int ownerHeight, const PopupRect& area);

// A 96-dpi pixel size at `dpi`, rounded to the nearest pixel.
constexpr int scaleForDpi(int pixels, int dpi) {
    return (pixels * dpi + 48) / 96;
}
