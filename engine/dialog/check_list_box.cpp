/*
 * Keeps each item's check state and caller tag packed into the list item's data, sizes the check
 * box from the list's font, paints items on request and toggles the state from mouse and keyboard
 * input caught by the subclass procedure. attach must run first, since it subclasses the list and
 * sets the item height that boxRect and drawItem rely on through boxSize_. Every change of state
 * goes through setChecked, which rewrites the item data and repaints only that item's rectangle.
 * toggle, setAllChecked and the input handlers all reach it that way.
 */
#include "engine/dialog/check_list_box.h"

#include <string>

namespace {
// The item data holds the tag above the check state.
constexpr uint32_t kCheckedBit = 1;
constexpr int kBoxMargin = 2; // around the box, inside the item
constexpr int kTextGap = 3;   // between the box and the name

// Packs the tag above the low bit, which holds the check state: tag 5 checked gives 11, and tag()
// shifts 11 right to get 5 back.
LPARAM itemData(uint32_t tag, bool checked) {
    return static_cast<LPARAM>((static_cast<uint64_t>(tag) << 1) | (checked ? kCheckedBit : 0));
}
} // namespace

bool CheckListBox::attach(HWND list) {
    if (!subclass(list))
        return false;
    HDC dc = ::GetDC(list);
    // The text height is measured with the list's own font selected, so the box and item height
    // match what the list draws; a list with no font set measures the DC's default font.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(list, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    // The box follows the text: as tall as a line, at least 9 and at most 13.
    const int line = static_cast<int>(tm.tmHeight);
    boxSize_ = line < 9 ? 9 : (line > 13 ? 13 : line);
    // Worked: a 16-pixel line gives box 13 and item height 18; an 8-pixel line gives box 9 and
    // item height 11, so the box always fits inside the item with its margin.
    const int height = (line > boxSize_ ? line : boxSize_) + kBoxMargin;
    ::SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
    return true;
}

int CheckListBox::addItem(const char* text, uint32_t tag, bool on) {
    const auto at =
        static_cast<int>(::SendMessageA(hwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // LB_ADDSTRING gives a negative value when the string cannot be added, and the item data is
    // then left unset.
    if (at < 0)
        return -1;
    ::SendMessageA(hwnd(), LB_SETITEMDATA, at, itemData(tag, on));
    return at;
}

int CheckListBox::count() const {
    const auto n = static_cast<int>(::SendMessageA(hwnd(), LB_GETCOUNT, 0, 0));
    // A failed count (LB_ERR) reads as an empty list, so loops over count() do nothing.
    return n < 0 ? 0 : n;
}

bool CheckListBox::checked(int index) const {
    const LRESULT data = ::SendMessageA(hwnd(), LB_GETITEMDATA, index, 0);
    // An index with no item yields LB_ERR and so reads as unchecked.
    return data != LB_ERR && (static_cast<uint64_t>(data) & kCheckedBit) != 0;
}

uint32_t CheckListBox::tag(int index) const {
    const LRESULT data = ::SendMessageA(hwnd(), LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(data) >> 1);
}

void CheckListBox::setChecked(int index, bool on) {
    // Out-of-range indices are ignored, which also makes toggle do nothing for them, since
    // checked() reads them as false.
    if (index < 0 || index >= count())
        return;
    ::SendMessageA(hwnd(), LB_SETITEMDATA, index, itemData(tag(index), on));
    redrawItem(index);
}

void CheckListBox::setAllChecked(bool on) {
    const int n = count();
    for (int i = 0; i < n; ++i)
        setChecked(i, on);
}

void CheckListBox::toggle(int index) {
    setChecked(index, !checked(index));
}

// Only a multi-column list lays its items out in columns; a 300-pixel-wide list gets 150-pixel
// columns.
void CheckListBox::useTwoColumns() {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    ::SendMessageA(hwnd(), LB_SETCOLUMNWIDTH, (client.right - client.left) / 2, 0);
}

RECT CheckListBox::boxRect(const RECT& item) const {
    RECT box{};
    box.left = item.left + kBoxMargin;
    // Centres the box vertically: an 18-pixel item with a 13-pixel box puts the box's top 2 pixels
    // down, with integer division dropping the half pixel.
    box.top = item.top + (item.bottom - item.top - boxSize_) / 2;
    box.right = box.left + boxSize_;
    box.bottom = box.top + boxSize_;
    return box;
}

void CheckListBox::drawItem(const DRAWITEMSTRUCT& di) const {
    HDC dc = di.hDC;
    // An itemID of -1 is how the list asks for a paint when it has no items.
    if (di.itemID == static_cast<UINT>(-1)) {
        // An empty list with the focus still shows where the focus is.
        if ((di.itemState & ODS_FOCUS) != 0)
            ::DrawFocusRect(dc, &di.rcItem);
        return;
    }
    const int index = static_cast<int>(di.itemID);
    const bool selected = (di.itemState & ODS_SELECTED) != 0;
    const bool disabled = (di.itemState & ODS_DISABLED) != 0 || !::IsWindowEnabled(hwnd());

    RECT box = boxRect(di.rcItem);
    RECT boxArea = di.rcItem;
    // The strip holding the box, up to the gap after it, is always painted in the window colour;
    // only the text part shows the selection highlight.
    boxArea.right = box.right + kTextGap;
    ::FillRect(dc, &boxArea, ::GetSysColorBrush(COLOR_WINDOW));
    UINT state = DFCS_BUTTONCHECK | DFCS_FLAT;
    if (checked(index))
        state |= DFCS_CHECKED;
    if (disabled)
        state |= DFCS_INACTIVE;
    ::DrawFrameControl(dc, &box, DFC_BUTTON, state);

    RECT text = di.rcItem;
    text.left = boxArea.right;
    ::FillRect(dc, &text, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const LRESULT length = ::SendMessageA(hwnd(), LB_GETTEXTLEN, index, 0);
    if (length > 0) {
        // One extra character leaves room for the terminating null that LB_GETTEXT writes, then
        // the string is trimmed to the reported length.
        std::string name(static_cast<size_t>(length) + 1, '\0');
        ::SendMessageA(hwnd(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(name.data()));
        name.resize(static_cast<size_t>(length));
        const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                                  : selected ? COLOR_HIGHLIGHTTEXT
                                                                             : COLOR_WINDOWTEXT));
        // Transparent mode lets the highlight or window fill painted above show behind the text.
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        RECT inner = text;
        inner.left += 1;
        ::DrawTextA(dc, name.c_str(), static_cast<int>(name.size()), &inner,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        ::SetBkMode(dc, oldMode);
        ::SetTextColor(dc, oldText);
    }
    // The focus rectangle covers only the text part, not the box.
    if ((di.itemState & ODS_FOCUS) != 0)
        ::DrawFocusRect(dc, &text);
}

int CheckListBox::itemAt(POINT p, bool& onBox) const {
    onBox = false;
    const LRESULT hit = ::SendMessageA(hwnd(), LB_ITEMFROMPOINT, 0, MAKELPARAM(p.x, p.y));
    // A nonzero high word means the point lies outside the list's client area.
    if (HIWORD(hit) != 0)
        return -1;
    const int index = LOWORD(hit);
    RECT item{};
    // A point below the last item still names the nearest item, so the item's own rectangle is
    // checked as well.
    if (::SendMessageA(hwnd(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
        !::PtInRect(&item, p))
        return -1;
    // The box takes the whole item height and its margins: easier to hit.
    RECT box = boxRect(item);
    // Widens the hit area to the item's full height and from its left edge to one margin past the
    // box.
    box.left = item.left;
    box.right += kBoxMargin;
    box.top = item.top;
    box.bottom = item.bottom;
    onBox = ::PtInRect(&box, p) != 0;
    return index;
}

void CheckListBox::redrawItem(int index) const {
    RECT item{};
    if (::SendMessageA(hwnd(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)) != LB_ERR)
        ::InvalidateRect(hwnd(), &item, FALSE);
}

LRESULT CheckListBox::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Coordinates go through short so that they keep their sign.
        const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        bool onBox = false;
        const int index = itemAt(p, onBox);
        // The list selects the item and takes the focus first.
        const LRESULT result = defaultProc(msg, wp, lp);
        // A press on the box toggles at once. A double click on the name toggles once, while a
        // double click on the box toggles on both the first press and the double-click message.
        if (index >= 0 && (onBox || msg == WM_LBUTTONDBLCLK))
            toggle(index);
        return result;
    }
    case WM_KEYDOWN:
        // Space toggles the item with the caret and is not passed on, so the list's own handling
        // of the key is skipped.
        if (wp == VK_SPACE) {
            const auto caret = static_cast<int>(::SendMessageA(hwnd(), LB_GETCARETINDEX, 0, 0));
            if (caret >= 0)
                toggle(caret);
            return 0;
        }
        break;
    case WM_CHAR:
        // Space toggles; it is not the start of a search by name.
        if (wp == ' ')
            return 0;
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
