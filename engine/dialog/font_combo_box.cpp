/*
 * Keeps an owner-drawn combo box of font faces, each row drawn in its own face. fill clears the
 * list and runs a font enumeration whose callback, fontFound, passes each non-raster face to
 * addFont. addFont heap-allocates a FontEntry and stores its pointer as the item data, which
 * selectedFont and drawItem read and which deleteItem frees when the list removes the item. The
 * picture list for the TrueType mark is loaded on the first draw that needs it and released in the
 * destructor.
 */
#include "engine/dialog/font_combo_box.h"

#include "engine/dialog/resource.h"

#include <algorithm>
#include <string>

namespace {

// One per list item. The list owns it through the item data from a successful CB_ADDSTRING until
// WM_DELETEITEM reaches deleteItem.
struct FontEntry {
    LOGFONTA font;
    DWORD mark;
};

constexpr int kMarkWidth = 16;
// Text starts 22 pixels in, clear of the 16-pixel mark drawn at the row's left edge.
constexpr int kTextLeft = 22;
constexpr int kPointSize = 9;

} // namespace

CFontComboBox::~CFontComboBox() {
    if (marks_)
        ImageList_Destroy(marks_);
}

void CFontComboBox::fill() {
    if (!list_)
        return;
    ::SendMessageA(list_, CB_RESETCONTENT, 0, 0);
    HDC dc = ::GetDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = ANSI_CHARSET;
    ::EnumFontFamiliesExA(dc, &all, fontFound, reinterpret_cast<LPARAM>(this), 0);
    ::ReleaseDC(nullptr, dc);
}

int CALLBACK CFontComboBox::fontFound(const LOGFONTA* font, const TEXTMETRICA*, DWORD type,
                                      LPARAM self) {
    // Raster faces are dropped here. The callback always returns 1 so the enumeration continues to
    // the end.
    if (!(type & RASTER_FONTTYPE))
        reinterpret_cast<CFontComboBox*>(self)->addFont(
            *font, (type & TRUETYPE_FONTTYPE) ? kTrueTypeMark : 0);
    return 1;
}

void CFontComboBox::addFont(const LOGFONTA& font, DWORD mark) {
    if (!list_ || font.lfCharSet == MAC_CHARSET)
        return;
    if (::GetSystemMetrics(SM_DBCSENABLED) && font.lfFaceName[0] == '@')
        return;
    // The same face can arrive once per character set, and the list keeps a single row per name,
    // so an exact match already present ends here.
    if (::SendMessageA(list_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(font.lfFaceName)) != CB_ERR)
        return;
    auto* entry = new FontEntry{font, mark};
    entry->font.lfHeight = 90;
    entry->font.lfWidth = 0;
    const LRESULT at =
        ::SendMessageA(list_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font.lfFaceName));
    // CB_ERR and CB_ERRSPACE are both negative. The entry then never reached the list, so nothing
    // else would free it.
    if (at < 0) {
        delete entry;
        return;
    }
    ::SendMessageA(list_, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
}

int CFontComboBox::selectedFont(LOGFONTA& font) const {
    const LRESULT at = list_ ? ::SendMessageA(list_, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0)
        return -1;
    const auto data = ::SendMessageA(list_, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || data == 0)
        return -1;
    font = reinterpret_cast<const FontEntry*>(data)->font;
    return 0;
}

void CFontComboBox::measureItem(MEASUREITEMSTRUCT& mi) {
    mi.itemHeight = static_cast<UINT>(std::max(::GetSystemMetrics(SM_CYVTHUMB), 15));
}

void CFontComboBox::deleteItem(const DELETEITEMSTRUCT& di) {
    delete reinterpret_cast<FontEntry*>(di.itemData);
}

void CFontComboBox::drawItem(const DRAWITEMSTRUCT& di) {
    if (di.itemID == static_cast<UINT>(-1))
        return;
    HDC dc = di.hDC;
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &di.rcItem, nullptr, 0, nullptr);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    ::SetBkMode(dc, TRANSPARENT);

    const auto* entry = reinterpret_cast<const FontEntry*>(di.itemData);
    if (entry && (entry->mark & kTrueTypeMark)) {
        // The image list is loaded once and then kept for later draws. Magenta pixels of the
        // bitmap are drawn as transparent.
        if (!marks_)
            marks_ =
                ImageList_LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_FONT_MARKS),
                                     kMarkWidth, 0, RGB(255, 0, 255), IMAGE_BITMAP, 0);
        if (marks_) {
            // Centres a 15-pixel picture in the row. For example, a 19-pixel row puts it (19 - 15)
            // / 2 = 2 pixels below the top.
            const int y = di.rcItem.top + (di.rcItem.bottom - di.rcItem.top - 15) / 2;
            ImageList_Draw(marks_, 1, dc, di.rcItem.left, y, ILD_TRANSPARENT);
        }
    }
    const auto n = ::SendMessageA(di.hwndItem, CB_GETLBTEXTLEN, di.itemID, 0);
    // Holds the text plus its terminator, or a single zero byte when the length is zero or CB_ERR.
    std::string face(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0)
        ::SendMessageA(di.hwndItem, CB_GETLBTEXT, di.itemID, reinterpret_cast<LPARAM>(face.data()));
    HFONT font = nullptr;
    if (entry) {
        LOGFONTA lf = entry->font;
        // The stored height of 90 is replaced for drawing. At 96 dpi, MulDiv(9, 96, 72) = 12, and
        // the negative value asks for a 12-pixel character height.
        lf.lfHeight = -::MulDiv(kPointSize, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
        font = ::CreateFontIndirectA(&lf);
    }
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    RECT text = di.rcItem;
    text.left += kTextLeft;
    ::DrawTextA(dc, face.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The old font is selected back before deleting, because a font still selected into a DC
    // should not be deleted.
    if (font) {
        ::SelectObject(dc, old);
        ::DeleteObject(font);
    }
}
