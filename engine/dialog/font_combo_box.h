#pragma once
// CFontComboBox: an owner-drawn drop-down list of the installed fonts, each
// face drawn in its own typeface at 9 points, TrueType faces marked with a
// small "TT" picture. Each entry owns a copy of its font's LOGFONT (height
// 90, width 0) and a mark (512 for TrueType, else 0).
//
// The list's parent receives WM_MEASUREITEM, WM_DRAWITEM and WM_DELETEITEM
// for it and hands them to measureItem, drawItem and deleteItem.
#include <windows.h>

#include <commctrl.h> // after <windows.h>

class CFontComboBox {
public:
    static constexpr DWORD kTrueTypeMark = 512;
    // The list's styles: drop-down list, fixed-height owner draw, sorted, with
    // strings, vertical scroll bar.
    static constexpr DWORD kStyle =
        WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_SORT | CBS_HASSTRINGS;

    CFontComboBox() = default;
    ~CFontComboBox();
    CFontComboBox(const CFontComboBox&) = delete;
    CFontComboBox& operator=(const CFontComboBox&) = delete;

    // Takes on a list created with kStyle.
    void attach(HWND list) { list_ = list; }
    HWND hwnd() const { return list_; }

    // Empties the list and adds the screen's fonts of the ANSI character set,
    // raster fonts left out.
    void fill();
    // Adds one font unless its face is listed already, it uses the Macintosh
    // character set, or (with double-byte support) it is a vertical face.
    void addFont(const LOGFONTA& font, DWORD mark);
    // The selected entry's LOGFONT; -1 when nothing is selected, else 0.
    int selectedFont(LOGFONTA& font) const;

    static void measureItem(MEASUREITEMSTRUCT& mi);
    void drawItem(const DRAWITEMSTRUCT& di);
    static void deleteItem(const DELETEITEMSTRUCT& di);

private:
    static int CALLBACK fontFound(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                  LPARAM self);
    HWND list_ = nullptr;
    HIMAGELIST marks_ = nullptr;
};
