#pragma once
// What the option grid's files share: its sizes, the message an editor posts
// when it loses the focus, and small drawing and list helpers.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace option_grid_parts {

// Sizes in pixels at 96 dpi; the grid scales them to the display's DPI.
constexpr int kRowHeight = 21;
constexpr int kRowTextSpace = 8; // a row's height beyond its text's
constexpr int kGutter = 16;
constexpr int kDescriptionHeight = 50;
constexpr int kDescriptionInset = 4;
constexpr int kLabelWidth = 150;
constexpr int kTextInset = 5;
constexpr int kSplitterZone = 5;
constexpr int kLevelIndent = 16;
constexpr int kExpandBox = 9;
constexpr int kNarrowestLabel = 41;
constexpr int kSplitterEndGap = 25;
constexpr int kValueInset = 2;
constexpr int kDelayDroppedHeight = 200;
constexpr int kFontListWidth = 200;
// Posted to the rows window after an editor lost the focus, with the item's
// number: by then the focus has settled on its new window.
constexpr UINT WM_EDITOR_FOCUS_LOST = WM_APP + 40;

inline void fillRect(HDC dc, const RECT& r, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

inline void hLine(HDC dc, int x0, int x1, int y, COLORREF colour) {
    RECT r{x0, y, x1, y + 1};
    fillRect(dc, r, colour);
}

inline void vLine(HDC dc, int x, int y0, int y1, COLORREF colour) {
    RECT r{x, y0, x + 1, y1};
    fillRect(dc, r, colour);
}

inline int textWidth(HDC dc, const std::string& text) {
    SIZE s{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

// The text cut character by character and ended with "..." until it fits.
inline std::string fitText(HDC dc, const std::string& text, int width) {
    if (textWidth(dc, text) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty() && textWidth(dc, cut + "...") > width)
        cut.pop_back();
    return cut + "...";
}

inline bool rectContains(const RECT& r, POINT p) {
    return ::PtInRect(&r, p) != FALSE;
}

// Selects the first choice that begins with the text, ignoring case. A text
// that no choice begins with is shortened from its end until one does, so a
// stored number beyond the list still lands on a choice ("75" selects "7");
// nothing is selected when not even its first character matches.
inline void selectByPrefix(HWND list, std::string text) {
    while (!text.empty()) {
        if (::SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR)
            return;
        text.pop_back();
    }
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The text of a drop-down list's selected choice; empty when none is selected.
inline std::string listText(HWND list) {
    const int i = list ? static_cast<int>(::SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
    if (i < 0)
        return {};
    const auto n = ::SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    ::SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace option_grid_parts
