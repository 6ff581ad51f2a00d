#include "engine/dialog/option_grid.h"

#include "engine/dialog/color_popup.h"
#include "engine/win/resource.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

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

// The grid fonts, shared by every grid of the process.
HFONT gNormalFont = nullptr;
HFONT gBoldFont = nullptr;
int gGridCount = 0;

int CALLBACK faceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontInstalled(const char* face) {
    HDC dc = ::GetDC(nullptr);
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    ::EnumFontFamiliesExA(dc, &lf, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, dc);
    return found;
}

void fillRect(HDC dc, const RECT& r, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void hLine(HDC dc, int x0, int x1, int y, COLORREF colour) {
    RECT r{x0, y, x1, y + 1};
    fillRect(dc, r, colour);
}

void vLine(HDC dc, int x, int y0, int y1, COLORREF colour) {
    RECT r{x, y0, x + 1, y1};
    fillRect(dc, r, colour);
}

int textWidth(HDC dc, const std::string& text) {
    SIZE s{};
    ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return s.cx;
}

// The text cut character by character and ended with "..." until it fits.
std::string fitText(HDC dc, const std::string& text, int width) {
    if (textWidth(dc, text) <= width)
        return text;
    std::string cut = text;
    while (!cut.empty() && textWidth(dc, cut + "...") > width)
        cut.pop_back();
    return cut + "...";
}

bool rectContains(const RECT& r, POINT p) {
    return ::PtInRect(&r, p) != FALSE;
}

// Selects the first choice that begins with the text, ignoring case. A text
// that no choice begins with is shortened from its end until one does, so a
// stored number beyond the list still lands on a choice ("75" selects "7");
// nothing is selected when not even its first character matches.
void selectByPrefix(HWND list, std::string text) {
    while (!text.empty()) {
        if (::SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR)
            return;
        text.pop_back();
    }
    ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The text of a drop-down list's selected choice; empty when none is selected.
std::string listText(HWND list) {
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

} // namespace

// ---------------------------------------------------------------- OptionItem

OptionItem::OptionItem(std::string label, std::string description)
    : label_(std::move(label)), description_(std::move(description)) {}

OptionItem::~OptionItem() = default;

void OptionItem::setLabel(std::string label) {
    label_ = std::move(label);
    if (grid_)
        grid_->invalidate();
}

void OptionItem::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (readOnly_ && editing_)
        deselected();
    if (grid_)
        grid_->invalidate();
}

int OptionItem::level() const {
    int n = 0;
    for (const OptionItem* p = parent_; p; p = p->parent_)
        ++n;
    return n;
}

RECT OptionItem::editorRect() const {
    RECT r{};
    if (!grid_ || !grid_->rows())
        return r;
    const int top = grid_->rowTop(this) - grid_->scrollOffset();
    r.left = grid_->labelWidth() + grid_->px(kTextInset);
    r.top = top;
    r.right = std::max(static_cast<int>(r.left), grid_->rowsClientWidth() - grid_->px(2));
    r.bottom = top + height_ - 1;
    return r;
}

void OptionItem::beginEdit() {
    editing_ = true;
    committed_ = false;
}

void OptionItem::commit() {
    editing_ = false;
    if (committed_)
        return;
    committed_ = true;
    commitEditor();
    if (grid_) {
        grid_->notify(kGridItemCommitted, this);
        grid_->layoutItems();
        grid_->invalidate();
    }
}

bool OptionItem::focusStaysInGrid(HWND newFocus) const {
    return grid_ && newFocus &&
           (newFocus == grid_->hwnd() || ::IsChild(grid_->hwnd(), newFocus) != FALSE);
}

// --------------------------------------------------------------- EditorItem

EditorItem::~EditorItem() {
    if (editor_ && ::IsWindow(editor_))
        ::DestroyWindow(editor_);
}

void EditorItem::showEditor() {
    if (!editor_)
        return;
    RECT r = editorRect();
    ::SetWindowPos(editor_, HWND_TOP, r.left, r.top, r.right - r.left,
                   r.bottom - r.top + droppedExtra(), SWP_SHOWWINDOW);
    ::SetFocus(editor_);
}

void EditorItem::activate() {
    if (!editor_)
        return;
    beginEdit();
    showEditor();
}

void EditorItem::layout() {
    if (!editor_)
        return;
    moveEditor();
    if (!editing())
        ::ShowWindow(editor_, SW_HIDE);
}

void EditorItem::moveEditor() {
    if (!editor_)
        return;
    RECT r = editorRect();
    ::SetWindowPos(editor_, nullptr, r.left, r.top, r.right - r.left,
                   r.bottom - r.top + droppedExtra(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditorItem::commitEditor() {
    if (editor_)
        ::ShowWindow(editor_, SW_HIDE);
}

void EditorItem::destroyEditor() {
    if (editor_ && ::IsWindow(editor_))
        ::DestroyWindow(editor_);
    editor_ = nullptr;
}

void EditorItem::deselected() {
    if (editor_ && ::IsWindowVisible(editor_)) {
        // Hiding the focused editor would leave the focus nowhere.
        if (::GetFocus() == editor_ || ::IsChild(editor_, ::GetFocus()))
            ::SetFocus(grid()->rows());
        ::ShowWindow(editor_, SW_HIDE);
    }
}

// ----------------------------------------------------------------- ListItem

bool ListItem::createEditor(DWORD extraStyle) {
    if (!grid() || !grid()->rows() || editor_)
        return false;
    RECT r = editorRect();
    editor_ = ::CreateWindowExA(
        0, "COMBOBOX", "", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | extraStyle, r.left, r.top,
        r.right - r.left, r.bottom - r.top + droppedExtra(), grid()->rows(),
        reinterpret_cast<HMENU>(INT_PTR{number()}), ::GetModuleHandleA(nullptr), nullptr);
    if (!editor_)
        return false;
    ::SendMessageA(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(grid()->normalFont()), FALSE);
    return true;
}

void ListItem::addChoice(const std::string& text) {
    if (editor_)
        ::SendMessageA(editor_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ListItem::selectIndex(int index) {
    if (editor_)
        ::SendMessageA(editor_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ListItem::selectPrefix(const std::string& text) {
    if (editor_)
        selectByPrefix(editor_, text);
}

int ListItem::selectedIndex() const {
    return editor_ ? static_cast<int>(::SendMessageA(editor_, CB_GETCURSEL, 0, 0)) : -1;
}

std::string ListItem::selectedText() const {
    return listText(editor_);
}

void ListItem::drawValue(HDC dc, const RECT& cell) {
    RECT r = cell;
    r.left += grid()->px(kValueInset);
    std::string text = selectedText();
    ::DrawTextA(dc, text.c_str(), -1, &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

int ListItem::droppedExtra() const {
    return grid()->px(100);
}

void ListItem::editorCommand(int notifyCode, HWND) {
    if (notifyCode == CBN_SELCHANGE)
        commit();
    else if (notifyCode == CBN_KILLFOCUS && grid())
        ::PostMessageA(grid()->rows(), WM_EDITOR_FOCUS_LOST, static_cast<WPARAM>(number()), 0);
}

// ----------------------------------------------------------------- FontItem

bool FontItem::createEditor(DWORD extraStyle) {
    if (!grid() || !grid()->rows() || editor_)
        return false;
    RECT r = editorRect();
    editor_ = ::CreateWindowExA(0, "COMBOBOX", "", CFontComboBox::kStyle | extraStyle, r.left,
                                r.top, r.right - r.left, r.bottom - r.top + droppedExtra(),
                                grid()->rows(), reinterpret_cast<HMENU>(INT_PTR{number()}),
                                ::GetModuleHandleA(nullptr), nullptr);
    if (!editor_)
        return false;
    ::SendMessageA(editor_, WM_SETFONT, reinterpret_cast<WPARAM>(grid()->normalFont()), FALSE);
    const int narrowest = grid()->px(kFontListWidth);
    if (r.right - r.left < narrowest)
        ::SendMessageA(editor_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(narrowest), 0);
    fonts_.attach(editor_);
    fonts_.fill();
    return true;
}

void FontItem::selectFace(const std::string& face) {
    // A face that is not installed selects nothing.
    if (editor_ && !face.empty())
        ::SendMessageA(editor_, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(face.c_str()));
}

std::string FontItem::faceText() const {
    return listText(editor_);
}

void FontItem::drawValue(HDC dc, const RECT& cell) {
    RECT r = cell;
    r.left += grid()->px(kValueInset);
    const std::string text = faceText();
    ::DrawTextA(dc, text.c_str(), -1, &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

int FontItem::droppedExtra() const {
    return grid()->px(300);
}

void FontItem::editorCommand(int notifyCode, HWND) {
    // A new selection alone does not commit; moving on inside the grid does.
    if (notifyCode == CBN_KILLFOCUS && grid())
        ::PostMessageA(grid()->rows(), WM_EDITOR_FOCUS_LOST, static_cast<WPARAM>(number()), 0);
}

// ---------------------------------------------------------------- ColorItem

namespace {
constexpr int kSwatch = 16;     // the value's colour square, 96 dpi
constexpr int kSwatchText = 20; // where the components start
} // namespace

ColorItem::~ColorItem() {
    if (button_)
        editor_ = nullptr; // the ColorButton object destroys its own window
}

bool ColorItem::createEditor(DWORD displayStyle, COLORREF colour, COLORREF automatic) {
    if (!grid() || !grid()->rows() || button_)
        return false;
    auto button = std::make_unique<ColorButton>(*this);
    if (!button->create(grid()->rows(), static_cast<UINT>(number()), editorRect(),
                        grid()->normalFont()))
        return false;
    displayStyle_ = displayStyle;
    colour_ = colour;
    automatic_ = automatic;
    editor_ = button->hwnd();
    button_ = std::move(button);
    return true;
}

void ColorItem::setColour(COLORREF colour) {
    colour_ = colour;
    if (editor_)
        ::InvalidateRect(editor_, nullptr, FALSE);
    if (grid())
        grid()->invalidate();
}

void ColorItem::paintValue(HDC dc, const RECT& cell, COLORREF text) const {
    const OptionGrid* g = grid();
    const int side = g->px(kSwatch);
    // Centred in the cell, which is 2 pixels taller than the square at 96 dpi
    // on either side.
    const int top = cell.top + (cell.bottom - cell.top - side) / 2;
    RECT outer{cell.left, top, cell.left + side, top + side};
    fillRect(dc, outer, ::GetSysColor(COLOR_BTNSHADOW));
    RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    fillRect(dc, inner, PALETTERGB(GetRValue(colour_), GetGValue(colour_), GetBValue(colour_)));
    char components[40];
    std::snprintf(components, sizeof components, "RGB (%d, %d, %d)", GetRValue(colour_),
                  GetGValue(colour_), GetBValue(colour_));
    RECT r{cell.left + g->px(kSwatchText), cell.top, cell.right, cell.bottom};
    HGDIOBJ old = ::SelectObject(dc, g->normalFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text);
    ::DrawTextA(dc, components, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    ::SelectObject(dc, old);
}

void ColorItem::drawValue(HDC dc, const RECT& cell) {
    paintValue(dc, cell, ::GetTextColor(dc));
}

void ColorItem::destroyEditor() {
    button_.reset();
    editor_ = nullptr;
}

bool ColorItem::editorShown() const {
    return editing() && editor_ && ::IsWindowVisible(editor_);
}

// -------------------------------------------------------------- ColorButton

bool ColorButton::create(HWND parent, UINT id, const RECT& rect, HFONT font) {
    CreateParams params;
    params.className = registerClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    font_ = font;
    return Window::create(params);
}

void ColorButton::openPopup(POINT at) {
    popupOpen_ = true;
    ::ShowWindow(hwnd(), SW_HIDE);
    ColorPopup* popup = ColorPopup::open(at, item_.colour_, item_.automatic_, hwnd(), "Automatic",
                                         "More Colors...");
    popup_ = popup ? popup->hwnd() : nullptr;
    if (!popup) {
        popupOpen_ = false;
        item_.commit();
    }
    if (item_.grid())
        item_.grid()->invalidate();
}

void ColorButton::popupEnded() {
    popupOpen_ = false;
    item_.commit();
    // The popup had the keyboard; give it back to the rows while it is ours
    // to give (not when another window took the activation).
    if (item_.grid() && popup_ && ::GetActiveWindow() == popup_)
        ::SetFocus(item_.grid()->rows());
    popup_ = nullptr;
    if (item_.grid())
        item_.grid()->invalidate();
}

LRESULT ColorButton::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        const OptionGrid* g = item_.grid();
        const bool grey = item_.readOnly() || (g && !::IsWindowEnabled(g->hwnd()));
        fillRect(dc, client, ::GetSysColor(COLOR_WINDOW));
        if (g)
            item_.paintValue(dc, client, ::GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wp);
        if (lp)
            ::InvalidateRect(hwnd(), nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: {
        // Enter opens the popup instead of pressing the dialog's OK.
        const auto* m = reinterpret_cast<const MSG*>(lp);
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_LBUTTONUP: {
        POINT at{};
        ::GetCursorPos(&at);
        openPopup(at);
        return 0;
    }
    case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_SPACE || wp == VK_F4 ||
            (wp == VK_DOWN && ::GetKeyState(VK_MENU) < 0)) {
            RECT r{};
            ::GetWindowRect(hwnd(), &r);
            openPopup(POINT{r.left, r.bottom});
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // A hidden button has nothing to offer the keyboard: a dialog that
        // gets the activation back hands the focus on to the rows.
        if (!::IsWindowVisible(hwnd()) && item_.grid())
            ::SetFocus(item_.grid()->rows());
        return 0;
    case WM_KILLFOCUS:
        // The popup taking the keyboard is part of the editing.
        if (!popupOpen_)
            item_.commit();
        return 0;
    case WM_COLOR_SELCHANGE:
        if (item_.displayStyle_ & ColorItem::kTrackColours)
            item_.setColour(static_cast<COLORREF>(wp));
        ::ShowWindow(hwnd(), SW_HIDE);
        if (item_.grid())
            item_.grid()->invalidate();
        return 0;
    case WM_COLOR_CHOSEN:
        item_.setColour(static_cast<COLORREF>(wp));
        popupEnded();
        return 0;
    case WM_COLOR_CANCELLED:
        if (item_.displayStyle_ & ColorItem::kTrackColours)
            item_.setColour(static_cast<COLORREF>(wp));
        popupEnded();
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

// -------------------------------------------------------------- DelayEditor

bool DelayEditor::create(HWND parent, UINT id, const RECT& rect, HFONT font, int droppedHeight) {
    droppedHeight_ = droppedHeight;
    CreateParams params;
    params.className = registerClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    if (!Window::create(params))
        return false;
    for (int i = 0; i < 2; ++i) {
        HWND list = ::CreateWindowExA(
            0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 10, 10,
            hwnd(), reinterpret_cast<HMENU>(INT_PTR{i + 1}), ::GetModuleHandleA(nullptr), nullptr);
        ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        (i == 0 ? first_ : second_) = list;
    }
    place(params.width, params.height);
    return first_ && second_;
}

void DelayEditor::place(int width, int height) {
    const int half = width / 2;
    if (first_)
        ::MoveWindow(first_, 0, 0, half, height + droppedHeight_, TRUE);
    if (second_)
        ::MoveWindow(second_, half, 0, width - half, height + droppedHeight_, TRUE);
}

LRESULT DelayEditor::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        place(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_SETFOCUS:
        if (first_)
            ::SetFocus(first_);
        return 0;
    case WM_COMMAND:
        // A list losing the focus is the editor losing it.
        if (HIWORD(wp) == CBN_KILLFOCUS) {
            HWND parent = ::GetParent(hwnd());
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd()), CBN_KILLFOCUS),
                           reinterpret_cast<LPARAM>(hwnd()));
        }
        return 0;
    default:
        return defaultProc(msg, wp, lp);
    }
}

// ---------------------------------------------------------------- DelayItem

DelayItem::~DelayItem() {
    if (delay_)
        editor_ = nullptr; // the DelayEditor object destroys its own window
}

bool DelayItem::createEditor(const std::vector<std::string>& numbers,
                             const std::vector<std::string>& units) {
    if (!grid() || !grid()->rows() || delay_)
        return false;
    auto editor = std::make_unique<DelayEditor>();
    if (!editor->create(grid()->rows(), static_cast<UINT>(number()), editorRect(),
                        grid()->normalFont(), grid()->px(kDelayDroppedHeight)))
        return false;
    for (const std::string& n : numbers)
        ::SendMessageA(editor->list(0), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
    for (const std::string& u : units)
        ::SendMessageA(editor->list(1), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u.c_str()));
    editor_ = editor->hwnd();
    delay_ = std::move(editor);
    return true;
}

void DelayItem::selectNumber(const std::string& text) {
    if (delay_)
        selectByPrefix(delay_->list(0), text);
}

void DelayItem::selectUnit(int index) {
    if (delay_)
        ::SendMessageA(delay_->list(1), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string DelayItem::numberText() const {
    return delay_ ? listText(delay_->list(0)) : std::string();
}

int DelayItem::unitIndex() const {
    return delay_ ? static_cast<int>(::SendMessageA(delay_->list(1), CB_GETCURSEL, 0, 0)) : -1;
}

std::string DelayItem::unitText() const {
    return delay_ ? listText(delay_->list(1)) : std::string();
}

void DelayItem::drawValue(HDC dc, const RECT& cell) {
    RECT r = cell;
    r.left += grid()->px(kValueInset);
    std::string text = numberText() + " " + unitText();
    ::DrawTextA(dc, text.c_str(), -1, &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DelayItem::destroyEditor() {
    delay_.reset();
    editor_ = nullptr;
}

void DelayItem::editorCommand(int notifyCode, HWND) {
    if (notifyCode == CBN_KILLFOCUS && grid())
        ::PostMessageA(grid()->rows(), WM_EDITOR_FOCUS_LOST, static_cast<WPARAM>(number()), 0);
}

// ------------------------------------------------------- rows and pane windows

class OptionGrid::Rows : public Window {
public:
    explicit Rows(OptionGrid& grid) : grid_(grid) {}

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    OptionItem* itemByNumber(OptionItem* from, int number);
    OptionGrid& grid_;
};

class OptionGrid::Description : public Window {
public:
    explicit Description(OptionGrid& grid) : grid_(grid) {}

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd(), &ps);
            RECT client;
            ::GetClientRect(hwnd(), &client);
            grid_.paintDescription(dc, client);
            ::EndPaint(hwnd(), &ps);
            return 0;
        }
        default:
            return defaultProc(msg, wp, lp);
        }
    }

private:
    OptionGrid& grid_;
};

OptionItem* OptionGrid::Rows::itemByNumber(OptionItem* from, int number) {
    for (OptionItem* i = from->firstChild(); i; i = i->nextSibling()) {
        if (i->number() == number)
            return i;
        if (OptionItem* found = itemByNumber(i, number))
            return found;
    }
    return nullptr;
}

LRESULT OptionGrid::Rows::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    const POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        RECT client;
        ::GetClientRect(hwnd(), &client);
        grid_.paintRows(dc, client);
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
        grid_.onLButtonDown(at);
        return 0;
    case WM_LBUTTONUP:
        grid_.onLButtonUp(at);
        return 0;
    case WM_MOUSEMOVE:
        grid_.onMouseMove(at);
        return 0;
    case WM_LBUTTONDBLCLK:
        grid_.onDoubleClick(at);
        return 0;
    case WM_KEYDOWN:
        if (grid_.onKey(static_cast<UINT>(wp)))
            return 0;
        return defaultProc(msg, wp, lp);
    case WM_VSCROLL:
        grid_.onVScroll(LOWORD(wp));
        return 0;
    case WM_MOUSEWHEEL:
        grid_.onWheel(GET_WHEEL_DELTA_WPARAM(wp));
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lp) == HTCLIENT && grid_.onSetCursor())
            return TRUE;
        return defaultProc(msg, wp, lp);
    case WM_SIZE:
        grid_.updateScrollRange();
        grid_.setLabelWidth(grid_.labelWidth_);
        for (const auto& item : grid_.owned_)
            item->moveEditor();
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        grid_.invalidate();
        return 0;
    case WM_CAPTURECHANGED:
        if (grid_.dragging_) {
            grid_.dragging_ = false;
            grid_.invalidate();
        }
        return 0;
    case WM_COMMAND:
        if (OptionItem* item = itemByNumber(&grid_.root_, LOWORD(wp)))
            item->editorCommand(HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mi->CtlType != ODT_COMBOBOX)
            break;
        CFontComboBox::measureItem(*mi);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (auto* font =
                dynamic_cast<FontItem*>(itemByNumber(&grid_.root_, static_cast<int>(di->CtlID)))) {
            font->fonts().drawItem(*di);
            return TRUE;
        }
        break;
    }
    case WM_DELETEITEM: {
        const auto* di = reinterpret_cast<const DELETEITEMSTRUCT*>(lp);
        if (di->CtlType == ODT_COMBOBOX && di->itemData != 0) {
            CFontComboBox::deleteItem(*di);
            return TRUE;
        }
        break;
    }
    case WM_EDITOR_FOCUS_LOST: {
        OptionItem* item = itemByNumber(&grid_.root_, static_cast<int>(wp));
        auto* edited = dynamic_cast<EditorItem*>(item);
        if (!edited || !edited->editing())
            return 0;
        HWND focus = ::GetFocus();
        const bool inEditor =
            focus && (focus == edited->editor() || ::IsChild(edited->editor(), focus));
        if (inEditor)
            return 0;
        // A delay commits whenever the focus leaves it; a list when the
        // focus moves elsewhere inside the grid.
        if (dynamic_cast<DelayItem*>(item) || item->focusStaysInGrid(focus))
            item->commit();
        return 0;
    }
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

// --------------------------------------------------------------- OptionGrid

namespace {

// The grids of the process, which share one pair of fonts.
std::vector<OptionGrid*>& liveGrids() {
    static std::vector<OptionGrid*> grids;
    return grids;
}

struct FontSwap {
    HFONT oldNormal, oldBold, newNormal, newBold;
};

BOOL CALLBACK takeNewFont(HWND window, LPARAM lp) {
    const auto* swap = reinterpret_cast<const FontSwap*>(lp);
    const auto font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
    if (font && font == swap->oldNormal)
        ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(swap->newNormal), TRUE);
    else if (font && font == swap->oldBold)
        ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(swap->newBold), TRUE);
    return TRUE;
}

} // namespace

OptionGrid::OptionGrid() {
    root_.expanded_ = true;
}

OptionGrid::~OptionGrid() {
    for (const auto& item : owned_)
        item->destroyEditor();
    rows_.reset();
    description_.reset();
    if (hwnd())
        destroy();
    if (helpModule_)
        ::FreeLibrary(helpModule_);
    if (splitCursor_)
        ::DestroyCursor(splitCursor_);
    if (id_ != 0)
        releaseFonts();
    std::vector<OptionGrid*>& grids = liveGrids();
    grids.erase(std::remove(grids.begin(), grids.end(), this), grids.end());
}

void OptionGrid::createFonts() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Systems before Vista know the structure without its last field.
        metrics.cbSize = sizeof metrics - sizeof(int);
        ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    }
    LOGFONTA lf{};
    const LOGFONTA& menu = metrics.lfMenuFont;
    lf.lfHeight = menu.lfHeight;
    lf.lfWeight = menu.lfWeight;
    lf.lfItalic = menu.lfItalic;
    HDC screen = ::GetDC(nullptr);
    lf.lfCharSet = static_cast<BYTE>(::GetTextCharset(screen));
    ::ReleaseDC(nullptr, screen);
    if (menu.lfCharSet <= 2)
        std::strcpy(lf.lfFaceName, fontInstalled("Tahoma") ? "Tahoma" : "MS Sans Serif");
    else
        std::memcpy(lf.lfFaceName, menu.lfFaceName, LF_FACESIZE);
    if (lf.lfHeight == 0)
        lf.lfHeight = -11;
    if (gNormalFont)
        ::DeleteObject(gNormalFont);
    if (gBoldFont)
        ::DeleteObject(gBoldFont);
    gNormalFont = ::CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    gBoldFont = ::CreateFontIndirectA(&lf);
}

void OptionGrid::measure() {
    HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    TEXTMETRICA normal{}, bold{};
    HGDIOBJ old = ::SelectObject(screen, normalFont());
    ::GetTextMetricsA(screen, &normal);
    ::SelectObject(screen, boldFont());
    ::GetTextMetricsA(screen, &bold);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    rowHeight_ = std::max(px(kRowHeight), static_cast<int>(normal.tmHeight) + px(kRowTextSpace));
    // The pane holds the bold title and two lines of description.
    descriptionHeight_ =
        std::max(px(kDescriptionHeight),
                 static_cast<int>(bold.tmHeight + 2 * normal.tmHeight) + 2 * px(kDescriptionInset));
}

RECT OptionGrid::expandBox(const OptionItem* item, int top) const {
    const int side = px(kExpandBox);
    const int x = px(4) + (item->level() - 1) * px(kLevelIndent);
    // 5 pixels from the top of a 21-pixel row; rows taller than that for
    // their font keep the box as far above their middle.
    const int y = top + px(5) + (item->height_ - px(kRowHeight)) / 2;
    return RECT{x, y, x + side, y + side};
}

int OptionGrid::labelLeft(const OptionItem* item) const {
    // Categories and their options start at the gutter; deeper levels are
    // indented further.
    return px(kGutter) + std::max(0, item->level() - 2) * px(kLevelIndent) + px(kTextInset);
}

void OptionGrid::systemChanged() {
    // The old fonts go only after every editor of every grid holds the new
    // ones.
    FontSwap swap{gNormalFont, gBoldFont, nullptr, nullptr};
    gNormalFont = gBoldFont = nullptr;
    createFonts();
    swap.newNormal = normalFont();
    swap.newBold = boldFont();
    for (OptionGrid* grid : liveGrids()) {
        if (!grid->hwnd())
            continue;
        ::EnumChildWindows(grid->hwnd(), takeNewFont, reinterpret_cast<LPARAM>(&swap));
        grid->measure();
        for (const auto& item : grid->owned_)
            item->height_ = grid->rowHeight_;
        grid->layoutChildren();
        grid->updateScrollRange();
        grid->layoutItems();
        grid->invalidate();
    }
    if (swap.oldNormal)
        ::DeleteObject(swap.oldNormal);
    if (swap.oldBold)
        ::DeleteObject(swap.oldBold);
}

void OptionGrid::releaseFonts() {
    if (--gGridCount > 0)
        return;
    if (gNormalFont)
        ::DeleteObject(gNormalFont);
    if (gBoldFont)
        ::DeleteObject(gBoldFont);
    gNormalFont = gBoldFont = nullptr;
}

HFONT OptionGrid::normalFont() const {
    return gNormalFont ? gNormalFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

HFONT OptionGrid::boldFont() const {
    return gBoldFont ? gBoldFont : normalFont();
}

bool OptionGrid::create(DWORD style, const RECT& rect, HWND parent, UINT id, DWORD gridStyle) {
    if (hwnd())
        return false;
    gridStyle_ = gridStyle;
    id_ = id;
    if (gGridCount++ == 0)
        createFonts();
    liveGrids().push_back(this);
    measure();
    labelWidth_ = px(kLabelWidth);

    CreateParams params;
    params.className = registerClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    if (!Window::create(params))
        return false;

    splitCursor_ = ::LoadCursorA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_COLUMN_RESIZE));
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    helpModule_ = ::LoadLibraryExA((std::string(windows) + "\\winhlp32.exe").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE);
    if (helpModule_)
        handCursor_ = ::LoadCursorA(helpModule_, MAKEINTRESOURCEA(106));
    if (!handCursor_)
        handCursor_ = ::LoadCursorA(nullptr, IDC_HAND);

    description_ = std::make_unique<Description>(*this);
    CreateParams pane;
    pane.className = registerClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    pane.style = WS_CHILD | WS_VISIBLE;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const int paneTop = (gridStyle_ & kGridDescription)
                            ? std::max(0L, client.bottom - descriptionHeight_)
                            : client.bottom;
    pane.x = 0;
    pane.y = paneTop;
    pane.width = client.right;
    pane.height = client.bottom - paneTop;
    pane.parent = hwnd();
    pane.menuOrId = kDescriptionId;
    rows_ = std::make_unique<Rows>(*this);
    CreateParams list;
    list.className = registerClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW));
    list.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP;
    list.x = list.y = 0;
    list.width = client.right;
    list.height = paneTop;
    list.parent = hwnd();
    list.menuOrId = kRowsId;
    if (!description_->create(pane) || !rows_->create(list))
        return false;
    layoutChildren();
    return true;
}

void OptionGrid::layoutChildren() {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const int w = client.right, h = client.bottom;
    if (gridStyle_ & kGridDescription) {
        const int paneTop = std::max(0, h - descriptionHeight_);
        ::MoveWindow(rows_->hwnd(), 0, 0, w, paneTop, TRUE);
        ::MoveWindow(description_->hwnd(), 0, paneTop, w, h - paneTop, TRUE);
        ::ShowWindow(description_->hwnd(), SW_SHOW);
    } else {
        ::ShowWindow(description_->hwnd(), SW_HIDE);
        ::MoveWindow(rows_->hwnd(), 0, 0, w, h, TRUE);
    }
}

LRESULT OptionGrid::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        if (rows_ && description_)
            layoutChildren();
        return 0;
    case WM_ENABLE:
        invalidate();
        return 0;
    case WM_SETFOCUS:
        if (rows_)
            ::SetFocus(rows_->hwnd());
        return 0;
    case WM_SYSCOLORCHANGE:
        systemChanged();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return defaultProc(msg, wp, lp);
    }
}

void OptionGrid::setOwner(HWND owner, bool notifyOn) {
    owner_ = owner;
    if (notifyOn)
        gridStyle_ |= kGridNotify;
    else
        gridStyle_ &= ~static_cast<DWORD>(kGridNotify);
    layoutItems();
    invalidate();
}

LRESULT OptionGrid::notify(int code, OptionItem* item) {
    if (!(gridStyle_ & kGridNotify) || !owner_)
        return 0;
    OptionGridNotify n{};
    n.header.hwndFrom = hwnd();
    n.header.idFrom = id_;
    n.header.code = static_cast<UINT>(code);
    n.item = item;
    return ::SendMessageA(owner_, WM_NOTIFY, id_, reinterpret_cast<LPARAM>(&n));
}

void OptionGrid::invalidate() {
    if (rows_ && rows_->hwnd())
        ::InvalidateRect(rows_->hwnd(), nullptr, FALSE);
    if (description_ && description_->hwnd())
        ::InvalidateRect(description_->hwnd(), nullptr, FALSE);
}

OptionItem* OptionGrid::insertItem(std::unique_ptr<OptionItem> owned, OptionItem* parent) {
    OptionItem* item = owned.get();
    if (!item)
        return nullptr;
    OptionItem* p = parent ? parent : &root_;
    item->parent_ = p;
    item->grid_ = this;
    item->number_ = nextNumber_++;
    item->height_ = rowHeight_;
    item->next_ = nullptr;
    if (!p->firstChild_) {
        p->firstChild_ = item;
    } else {
        OptionItem* last = p->firstChild_;
        while (last->next_)
            last = last->next_;
        last->next_ = item;
    }
    owned_.push_back(std::move(owned));
    notify(kGridItemInserted, item);
    updateScrollRange();
    invalidate();
    return item;
}

void OptionGrid::deleteItem(OptionItem* item) {
    if (!item || item == &root_)
        return;
    while (item->firstChild_)
        deleteItem(item->firstChild_);
    OptionItem* p = item->parent_;
    if (p->firstChild_ == item) {
        p->firstChild_ = item->next_;
    } else {
        for (OptionItem* s = p->firstChild_; s; s = s->next_)
            if (s->next_ == item) {
                s->next_ = item->next_;
                break;
            }
    }
    if (selected_ == item)
        selected_ = nullptr;
    notify(kGridItemDeleted, item);
    item->destroyEditor();
    owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                                [item](const auto& o) { return o.get() == item; }),
                 owned_.end());
    updateScrollRange();
    invalidate();
}

void OptionGrid::deleteAll() {
    while (root_.firstChild_)
        deleteItem(root_.firstChild_);
}

void OptionGrid::expandAll() {
    for (const auto& item : owned_)
        item->expanded_ = true;
    updateScrollRange();
    invalidate();
}

void OptionGrid::setLabelWidth(int width) {
    const int gutter = px(kGutter);
    width = std::max(width, gutter);
    const int client = rowsClientWidth();
    // A rows window too narrow for a label column leaves the width alone
    // rather than making it negative.
    if (client > 2 * gutter)
        width = std::min(width, client - gutter);
    labelWidth_ = width;
    invalidate();
}

void OptionGrid::layoutItems() {
    for (const auto& item : owned_)
        item->layout();
}

void OptionGrid::select(OptionItem* item) {
    changeSelection(item);
    if (item)
        ensureVisible(item);
}

int OptionGrid::rowsClientWidth() const {
    RECT r{};
    if (rows_ && rows_->hwnd())
        ::GetClientRect(rows_->hwnd(), &r);
    return r.right;
}

int OptionGrid::rowsClientHeight() const {
    RECT r{};
    if (rows_ && rows_->hwnd())
        ::GetClientRect(rows_->hwnd(), &r);
    return r.bottom;
}

void OptionGrid::visibleItems(std::vector<OptionItem*>& out) const {
    out.clear();
    // Depth first; a collapsed item hides its children.
    std::vector<OptionItem*> stack;
    for (OptionItem* c = root_.firstChild_; c; c = c->next_)
        stack.push_back(c);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        OptionItem* item = stack.back();
        stack.pop_back();
        out.push_back(item);
        if (item->expanded_) {
            std::vector<OptionItem*> children;
            for (OptionItem* c = item->firstChild_; c; c = c->next_)
                children.push_back(c);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(*it);
        }
    }
}

int OptionGrid::rowTop(const OptionItem* item) const {
    std::vector<OptionItem*> rows;
    visibleItems(rows);
    int y = 0;
    for (OptionItem* r : rows) {
        if (r == item)
            return y;
        y += r->height_;
    }
    return y;
}

void OptionGrid::updateScrollRange() {
    if (!rows_ || !rows_->hwnd())
        return;
    std::vector<OptionItem*> rows;
    visibleItems(rows);
    int total = 0;
    for (OptionItem* r : rows)
        total += r->height_;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = total;
    si.nPage = static_cast<UINT>(rowsClientHeight() + 1);
    ::SetScrollInfo(rows_->hwnd(), SB_VERT, &si, TRUE);
    if (total < static_cast<int>(si.nPage))
        scroll_ = 0;
    setScroll(scroll_);
}

void OptionGrid::setScroll(int offset) {
    if (!rows_ || !rows_->hwnd())
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    ::GetScrollInfo(rows_->hwnd(), SB_VERT, &si);
    const int maxOffset = std::max(0, si.nMax - static_cast<int>(si.nPage));
    offset = std::clamp(offset, 0, maxOffset);
    const bool moved = offset != scroll_;
    scroll_ = offset;
    ::SetScrollPos(rows_->hwnd(), SB_VERT, scroll_, TRUE);
    if (moved) {
        for (const auto& item : owned_)
            item->moveEditor();
        invalidate();
    }
}

void OptionGrid::ensureVisible(OptionItem* item) {
    if (!item)
        return;
    bool hidden = false;
    for (OptionItem* p = item->parent_; p && p != &root_; p = p->parent_)
        if (!p->expanded_) {
            p->expanded_ = true;
            hidden = true;
        }
    if (hidden) {
        updateScrollRange();
        invalidate();
    }
    const int top = rowTop(item);
    const int h = rowsClientHeight();
    if (top >= scroll_ && top <= scroll_ + h - item->height_)
        return;
    if (top < scroll_)
        setScroll(top);
    else
        setScroll(top + 2 * item->height_ - h);
}

void OptionGrid::changeSelection(OptionItem* item) {
    OptionItem* old = selected_;
    if (old == item)
        return;
    if (old) {
        old->selected_ = false;
        old->deselected();
    }
    selected_ = item;
    if (item) {
        item->selected_ = true;
        item->selected();
    }
    notify(kGridSelectionChanged, item);
    invalidate();
}

bool OptionGrid::toggleExpand(OptionItem* item) {
    if (!item || !item->hasChildren() || notify(kGridItemExpanding, item) != 0)
        return false;
    item->expanded_ = !item->expanded_;
    item->expandChanged(item->expanded_);
    updateScrollRange();
    layoutItems();
    invalidate();
    return true;
}

void OptionGrid::activateSelected() {
    if (selected_ && selected_->level() >= 2 && !selected_->readOnly_)
        selected_->activate();
}

OptionGrid::Hit OptionGrid::hitTest(POINT p, OptionItem** hitItem) {
    *hitItem = nullptr;
    std::vector<OptionItem*> rows;
    visibleItems(rows);
    int y = -scroll_;
    for (OptionItem* item : rows) {
        if (p.y >= y && p.y < y + item->height_) {
            *hitItem = item;
            if (item->level() >= 2) {
                if (std::abs(p.x - labelWidth_) <= px(kSplitterZone))
                    return Hit::Splitter;
                if (p.x > labelWidth_ + px(kSplitterZone))
                    return Hit::Value;
            }
            const RECT box = expandBox(item, y);
            if (item->hasChildren() && rectContains(box, p))
                return Hit::ExpandBox;
            return Hit::Label;
        }
        y += item->height_;
    }
    return Hit::Nothing;
}

void OptionGrid::onLButtonDown(POINT p) {
    if (!::IsWindowEnabled(hwnd()))
        return;
    OptionItem* item = nullptr;
    const Hit hit = hitTest(p, &item);
    notify(kGridLButtonDown, item);
    ::SetFocus(rows_->hwnd());
    switch (hit) {
    case Hit::Splitter:
        if (notify(kGridSplitterDrag, item) == 0) {
            ::SetCapture(rows_->hwnd());
            dragging_ = true;
            dragX_ = labelWidth_;
            invalidate();
        }
        break;
    case Hit::ExpandBox:
        if (toggleExpand(item) && selected_) {
            std::vector<OptionItem*> rows;
            visibleItems(rows);
            if (std::find(rows.begin(), rows.end(), selected_) == rows.end())
                changeSelection(nullptr);
        }
        break;
    case Hit::Label:
    case Hit::Value:
        changeSelection(item);
        if (hit == Hit::Value && item->level() >= 2 && notify(kGridEditorOpening, item) == 0 &&
            !item->readOnly_)
            item->activate();
        ensureVisible(item);
        break;
    case Hit::Nothing:
        if (selected_)
            changeSelection(nullptr);
        else
            notify(kGridSelectionChanged, nullptr);
        break;
    }
}

void OptionGrid::onMouseMove(POINT p) {
    if (!dragging_)
        return;
    dragX_ = p.x;
    invalidate();
}

void OptionGrid::onLButtonUp(POINT p) {
    if (!dragging_)
        return;
    dragging_ = false;
    ::ReleaseCapture();
    const int narrowest = px(kNarrowestLabel);
    const int width =
        p.x < narrowest ? narrowest
                        : std::min(static_cast<int>(p.x), rowsClientWidth() - px(kSplitterEndGap));
    setLabelWidth(width);
    layoutItems();
}

void OptionGrid::onDoubleClick(POINT p) {
    if (!::IsWindowEnabled(hwnd()))
        return;
    OptionItem* item = nullptr;
    const Hit hit = hitTest(p, &item);
    notify(kGridDoubleClick, item);
    if (hit == Hit::Splitter) {
        std::vector<OptionItem*> rows;
        visibleItems(rows);
        // Measured here rather than taken from the last paint, which may not
        // have happened yet.
        int widest = 0;
        HDC dc = ::GetDC(rows_->hwnd());
        HGDIOBJ old = ::SelectObject(dc, normalFont());
        for (OptionItem* r : rows) {
            ::SelectObject(dc, r->level() == 1 ? boldFont() : normalFont());
            const int left = labelLeft(r);
            widest = std::max(widest, left + textWidth(dc, r->label_));
        }
        ::SelectObject(dc, old);
        ::ReleaseDC(rows_->hwnd(), dc);
        setLabelWidth(std::min(widest + px(kTextInset), rowsClientWidth() - px(kSplitterEndGap)));
        layoutItems();
        return;
    }
    if (!item || !item->hasChildren())
        return;
    if (hit == Hit::Value && item->level() >= 2)
        return;
    if (hit == Hit::ExpandBox)
        return;
    changeSelection(item);
    toggleExpand(item);
}

bool OptionGrid::onKey(UINT key) {
    if (!::IsWindowEnabled(hwnd()))
        return false;
    std::vector<OptionItem*> rows;
    visibleItems(rows);
    if (rows.empty())
        return false;
    const auto at = std::find(rows.begin(), rows.end(), selected_);
    const int index = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
    const int last = static_cast<int>(rows.size()) - 1;
    auto moveTo = [&](int i) {
        changeSelection(rows[static_cast<size_t>(i)]);
        ensureVisible(rows[static_cast<size_t>(i)]);
    };
    auto up = [&] {
        if (index < 0)
            moveTo(last);
        else if (index > 0)
            moveTo(index - 1);
    };
    auto down = [&] {
        if (index < 0)
            moveTo(0);
        else if (index < last)
            moveTo(index + 1);
    };
    switch (key) {
    case VK_HOME:
        moveTo(0);
        return true;
    case VK_END:
        moveTo(last);
        return true;
    case VK_UP:
        up();
        return true;
    case VK_DOWN:
        down();
        return true;
    case VK_LEFT:
        if (selected_ && selected_->hasChildren() && selected_->expanded_)
            toggleExpand(selected_);
        else
            up();
        return true;
    case VK_RIGHT:
        if (selected_ && selected_->hasChildren() && !selected_->expanded_)
            toggleExpand(selected_);
        else
            down();
        return true;
    case VK_TAB:
        if (selected_ && selected_->level() >= 2) {
            if (::GetKeyState(VK_SHIFT) < 0)
                up();
            else
                down();
        }
        activateSelected();
        return true;
    case VK_RETURN:
        activateSelected();
        return true;
    default:
        return false;
    }
}

void OptionGrid::onVScroll(int code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(rows_->hwnd(), SB_VERT, &si);
    switch (code) {
    case SB_LINEUP:
        setScroll(scroll_ - rowHeight_);
        break;
    case SB_LINEDOWN:
        setScroll(scroll_ + rowHeight_);
        break;
    case SB_PAGEUP:
        setScroll(scroll_ - static_cast<int>(si.nPage));
        break;
    case SB_PAGEDOWN:
        setScroll(scroll_ + static_cast<int>(si.nPage));
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        setScroll(si.nTrackPos);
        break;
    default:
        break;
    }
}

void OptionGrid::onWheel(int delta) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    ::GetScrollInfo(rows_->hwnd(), SB_VERT, &si);
    if (si.nMax <= rowsClientHeight())
        return;
    ::SetFocus(rows_->hwnd());
    setScroll(scroll_ + (delta > 0 ? -rowHeight_ : rowHeight_));
}

bool OptionGrid::onSetCursor() {
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(rows_->hwnd(), &p);
    OptionItem* item = nullptr;
    switch (hitTest(p, &item)) {
    case Hit::Splitter:
        if (splitCursor_) {
            ::SetCursor(splitCursor_);
            return true;
        }
        return false;
    case Hit::ExpandBox:
        if (handCursor_) {
            ::SetCursor(handCursor_);
            return true;
        }
        return false;
    default:
        ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
        return true;
    }
}

// ----------------------------------------------------------------- painting

void OptionGrid::paintRows(HDC screen, const RECT& client) {
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, normalFont());
    const bool enabled = ::IsWindowEnabled(hwnd()) != FALSE;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const int gutter = px(kGutter), inset = px(kTextInset);

    fillRect(dc, client, face);
    RECT inner = client;
    ::InflateRect(&inner, -2, -2);
    fillRect(dc, inner, enabled ? window : face);
    if (gridStyle_ & kGridGutter) {
        RECT gutterRect{0, 0, gutter, h};
        fillRect(dc, gutterRect, face);
    }
    ::SetBkMode(dc, TRANSPARENT);

    std::vector<OptionItem*> rows;
    visibleItems(rows);
    int y = -scroll_;
    for (OptionItem* item : rows) {
        const int top = y, bottom = y + item->height_;
        y = bottom;
        if (bottom < 0 || top > h) {
            item->valueRect_ = RECT{};
            continue;
        }
        const int labelX = labelLeft(item);
        const bool grey = !enabled || item->readOnly_;
        COLORREF text = grey ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_BTNTEXT);
        if (item->level() == 1) {
            RECT row{gutter, top, w, bottom};
            fillRect(dc, row, (gridStyle_ & kGridShadeCategory) ? face : window);
            if (item->selected_) {
                fillRect(dc, row, ::GetSysColor(COLOR_HIGHLIGHT));
                if (enabled)
                    text = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            }
            ::SelectObject(dc, boldFont());
            ::SetTextColor(dc, text);
            RECT label{labelX, top, w, bottom};
            ::DrawTextA(dc, item->label_.c_str(), -1, &label,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            item->labelTextRight_ = label.left + textWidth(dc, item->label_);
            ::SelectObject(dc, normalFont());
            hLine(dc, gutter, w, top, shadow);
            hLine(dc, gutter, w, bottom - 1, shadow);
            item->valueRect_ = RECT{};
        } else {
            if (item->selected_) {
                RECT sel{gutter, top, labelWidth_ + inset, bottom};
                fillRect(dc, sel, ::GetSysColor(COLOR_HIGHLIGHT));
                if (enabled)
                    text = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            }
            ::SetTextColor(dc, text);
            RECT label{labelX, top, labelWidth_, bottom};
            const std::string shown = fitText(dc, item->label_, label.right - label.left);
            ::DrawTextA(dc, shown.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            item->labelTextRight_ = label.left + textWidth(dc, item->label_);
            RECT value{labelWidth_ + inset, top, w - px(2), bottom - 1};
            item->valueRect_ = value;
            fillRect(dc, value, enabled ? window : face);
            if (!item->editorShown()) {
                const int saved = ::SaveDC(dc);
                ::IntersectClipRect(dc, value.left, value.top, value.right, value.bottom);
                ::SetTextColor(dc,
                               grey ? ::GetSysColor(COLOR_GRAYTEXT) : ::GetSysColor(COLOR_BTNTEXT));
                item->drawValue(dc, value);
                ::RestoreDC(dc, saved);
            }
            hLine(dc, gutter, w, bottom - 1, shadow);
            vLine(dc, labelWidth_, top, bottom, shadow);
        }
        if (item->hasChildren()) {
            item->expandRect_ = expandBox(item, top);
            RECT box = item->expandRect_;
            const int x = box.left, by = box.top, side = box.right - box.left;
            if (item->level() > 1)
                fillRect(dc, box, window);
            HBRUSH frame = ::CreateSolidBrush(shadow);
            ::FrameRect(dc, &box, frame);
            ::DeleteObject(frame);
            // The bars keep their 96-dpi proportions: 2 pixels from the
            // edges of the 9-pixel box, through its middle.
            const int middle = side / 2, gap = (side - 1) * 2 / 8;
            hLine(dc, x + gap, x + side - gap, by + middle, RGB(0, 0, 0));
            if (!item->expanded_)
                vLine(dc, x + middle, by + gap, by + side - gap, RGB(0, 0, 0));
        } else {
            item->expandRect_ = RECT{};
        }
    }
    vLine(dc, gutter, 0, h, shadow);
    RECT edge = client;
    ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);

    if (dragging_) {
        const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
        HBRUSH checker = ::CreatePatternBrush(bits);
        HGDIOBJ oldBrush = ::SelectObject(dc, checker);
        ::PatBlt(dc, dragX_ - px(2), 0, px(4), h, PATINVERT);
        ::SelectObject(dc, oldBrush);
        ::DeleteObject(checker);
        ::DeleteObject(bits);
    }

    ::BitBlt(screen, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

void OptionGrid::paintDescription(HDC screen, const RECT& client) {
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0)
        return;
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    fillRect(dc, client, ::GetSysColor(COLOR_BTNFACE));
    RECT r = client;
    ::DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    ::InflateRect(&r, -px(kDescriptionInset), -px(kDescriptionInset));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::IsWindowEnabled(hwnd()) ? ::GetSysColor(COLOR_BTNTEXT)
                                                 : ::GetSysColor(COLOR_GRAYTEXT));
    std::string title, body;
    if (selected_) {
        title = selected_->label_;
        body = selected_->description_;
    } else if (gridStyle_ & kGridDefaultText) {
        title = "No Item Selected";
        body = "Select an item to see its description.";
    }
    HGDIOBJ oldFont = ::SelectObject(dc, boldFont());
    RECT line = r;
    const int lineHeight =
        ::DrawTextA(dc, title.c_str(), -1, &line, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ::SelectObject(dc, normalFont());
    RECT text = r;
    text.top += lineHeight;
    ::DrawTextA(dc, body.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    ::BitBlt(screen, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

HWND OptionGrid::rows() const {
    return rows_ ? rows_->hwnd() : nullptr;
}
