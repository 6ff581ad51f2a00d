/*
 * Implements option items and their editor windows. Each editor is a hidden child of the rows
 * pane, placed over the value cell given by editorRect. An edit starts with activate, which calls
 * beginEdit and then shows the editor and gives it the focus. It ends with commit, which acts once
 * per beginEdit: it calls commitEditor, notifies the owner and lays out and repaints the grid.
 * List-based kinds keep their value only in their combo boxes, so before createEditor they report
 * empty text and index -1. Losing the focus is never decided in the item. It is posted to the rows
 * pane, which commits or not.
 */
#include "engine/dialog/option_items.h"

#include "engine/dialog/option_editors.h"
#include "engine/dialog/option_grid.h"
#include "engine/dialog/option_grid_parts.h"

#include <algorithm>
#include <cstdio>

using namespace option_grid_parts;

// ---------------------------------------------------------------- OptionItem

OptionItem::OptionItem(std::string label, std::string description)
    : label_(std::move(label)), description_(std::move(description)) {}

OptionItem::~OptionItem() = default;

// Before the item is inserted, grid_ is null and the label is only stored.
void OptionItem::setLabel(std::string label) {
    label_ = std::move(label);
    if (grid_)
        grid_->invalidate();
}

// Making an item read-only while it is being edited hides its open editor through deselected.
void OptionItem::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (readOnly_ && editing_)
        deselected();
    if (grid_)
        grid_->invalidate();
}

// Counts ancestors: the root is 0, a category 1, an option under a category 2.
int OptionItem::level() const {
    int n = 0;
    for (const OptionItem* p = parent_; p; p = p->parent_)
        ++n;
    return n;
}

// The value cell in rows-client coordinates, shifted by the scroll. Example at 96 dpi: label width
// 150 gives left 155, a 400-wide client gives right 398, and bottom is one pixel above the next
// row. Right is never left of left, so a very narrow pane gives zero width, not a negative one.
// The rect is empty when the item is not in a grid.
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

// Clearing committed_ is what lets the next commit go through.
void OptionItem::beginEdit() {
    editing_ = true;
    committed_ = false;
}

// editing_ is cleared first, even when the edit was already committed. The owner's answer to the
// notification is ignored.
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

// True for the grid window or any window inside it, such as the rows pane or another item's
// editor. False for a null focus.
bool OptionItem::focusStaysInGrid(HWND newFocus) const {
    return grid_ && newFocus &&
           (newFocus == grid_->hwnd() || ::IsChild(grid_->hwnd(), newFocus) != FALSE);
}

// --------------------------------------------------------------- EditorItem

EditorItem::~EditorItem() {
    // The window may already be gone, for example destroyed along with its parent, hence the
    // IsWindow check.
    if (editor_ && ::IsWindow(editor_))
        ::DestroyWindow(editor_);
}

// HWND_TOP raises the editor above other editors. The height adds droppedExtra, because a combo
// box's window height includes its dropped list.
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

// Moves the editor with its row and hides it unless an edit is open.
void EditorItem::layout() {
    if (!editor_)
        return;
    moveEditor();
    if (!editing())
        ::ShowWindow(editor_, SW_HIDE);
}

// Keeps the z-order, activation and visibility, and only moves and resizes.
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
    // Fails if the item is not in a grid with a rows window, or if it already has an editor. The
    // combo is created without WS_VISIBLE and with the item's number as ID, so its WM_COMMAND
    // finds this item.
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

// Choices and selections only work once createEditor has succeeded; before that they do nothing.
// An index of -1 clears the selection.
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

// Shows the combo's current choice, inset from the cell's left edge and cut with an ellipsis.
void ListItem::drawValue(HDC dc, const RECT& cell) {
    RECT r = cell;
    r.left += grid()->px(kValueInset);
    std::string text = selectedText();
    ::DrawTextA(dc, text.c_str(), -1, &r,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Dropped-list height: 100 pixels at 96 dpi, scaled.
int ListItem::droppedExtra() const {
    return grid()->px(100);
}

// Each new choice commits at once. On losing the focus, the choice is left to the rows pane's
// WM_EDITOR_FOCUS_LOST handler, which sees where the focus ended up.
void ListItem::editorCommand(int notifyCode, HWND) {
    if (notifyCode == CBN_SELCHANGE)
        commit();
    else if (notifyCode == CBN_KILLFOCUS && grid())
        ::PostMessageA(grid()->rows(), WM_EDITOR_FOCUS_LOST, static_cast<WPARAM>(number()), 0);
}

// ----------------------------------------------------------------- FontItem

bool FontItem::createEditor(DWORD extraStyle) {
    // Same preconditions as the plain list. The style comes from CFontComboBox::kStyle, and the
    // list is filled as soon as it exists.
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
    // A cell narrower than 200 pixels at 96 dpi still drops a list that wide. For example, a
    // 120-pixel cell gets a 200-pixel list.
    const int narrowest = grid()->px(kFontListWidth);
    if (r.right - r.left < narrowest)
        ::SendMessageA(editor_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(narrowest), 0);
    fonts_.attach(editor_);
    fonts_.fill();
    return true;
}

// CB_SELECTSTRING picks the first entry that begins with the face, ignoring case. An empty face
// leaves the current selection as it is.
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

// Focus loss goes to the rows pane, which commits only when the focus moved elsewhere inside the
// grid.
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

// Clearing editor_ stops EditorItem's destructor, which runs after button_ is destroyed, from
// destroying the same window a second time.
ColorItem::~ColorItem() {
    if (button_)
        editor_ = nullptr; // the ColorButton object destroys its own window
}

// The display style and colours are stored only after the button window exists. On failure the
// button is freed and nothing changes.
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

// The button is invalidated without erasing, and the grid repaints its cell.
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
    // A 1-pixel shadow frame: the outer square is filled with shadow, then the inner square, one
    // pixel smaller on each side, with the colour.
    RECT outer{cell.left, top, cell.left + side, top + side};
    fillRect(dc, outer, ::GetSysColor(COLOR_BTNSHADOW));
    RECT inner{outer.left + 1, outer.top + 1, outer.right - 1, outer.bottom - 1};
    // PALETTERGB lets a palette device match the colour against its palette.
    fillRect(dc, inner, PALETTERGB(GetRValue(colour_), GetGValue(colour_), GetBValue(colour_)));
    // The longest text, "RGB (255, 255, 255)", is 19 characters, well within the buffer.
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

// Uses the text colour the caller already selected. paintRows sets it to grey for read-only or
// disabled rows.
void ColorItem::drawValue(HDC dc, const RECT& cell) {
    paintValue(dc, cell, ::GetTextColor(dc));
}

// Resetting button_ destroys the window, so the handle is cleared with it.
void ColorItem::destroyEditor() {
    button_.reset();
    editor_ = nullptr;
}

// The grid draws the swatch whenever no edit is open, even if the button window is still visible.
bool ColorItem::editorShown() const {
    return editing() && editor_ && ::IsWindowVisible(editor_);
}

// ---------------------------------------------------------------- DelayItem

DelayItem::~DelayItem() {
    if (delay_)
        editor_ = nullptr; // the DelayEditor object destroys its own window
}

// list(0) gets the numbers and list(1) the units. Nothing is stored if creation fails, so a later
// call can try again.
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

// A number missing from the list selects the choice its longest matching prefix begins with.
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

// Returns -1 when no unit is selected or the editor does not exist.
int DelayItem::unitIndex() const {
    return delay_ ? static_cast<int>(::SendMessageA(delay_->list(1), CB_GETCURSEL, 0, 0)) : -1;
}

std::string DelayItem::unitText() const {
    return delay_ ? listText(delay_->list(1)) : std::string();
}

// With nothing selected, the text is just the separating space.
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

// Changing either list never commits. Only leaving the editor does, and the rows pane commits a
// delay wherever the focus went.
void DelayItem::editorCommand(int notifyCode, HWND) {
    if (notifyCode == CBN_KILLFOCUS && grid())
        ::PostMessageA(grid()->rows(), WM_EDITOR_FOCUS_LOST, static_cast<WPARAM>(number()), 0);
}
