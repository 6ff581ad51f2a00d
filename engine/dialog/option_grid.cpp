/*
 * Runs a two-pane option window: a scrolling rows child above an optional description pane. Items
 * form a tree of first-child and next-sibling links under the hidden root_, owned by owned_. The
 * visible order is rebuilt on demand by a depth-first walk that hitTest, keys, scrolling and
 * sizing all use. The scroll offset, row heights and label width are in pixels. All grids of the
 * process share one normal and one bold font, created by the first create, rebuilt for every live
 * grid on a system colour change, and deleted by the last release. When notifications are on, the
 * owner hears about changes through WM_NOTIFY, and a nonzero reply cancels expanding, a splitter
 * drag or opening an editor.
 */
#include "engine/dialog/option_grid.h"

#include "engine/dialog/option_grid_panes.h"
#include "engine/dialog/option_grid_parts.h"
#include "engine/dialog/resource.h"

#include <algorithm>
#include <cstring>

using namespace option_grid_parts;

namespace {

// The grid fonts, shared by every grid of the process.
HFONT gNormalFont = nullptr;
HFONT gBoldFont = nullptr;
// The count of grids that hold the shared fonts: the first create makes them and the last
// releaseFonts deletes them.
int gGridCount = 0;

// Returning 0 stops the enumeration at the first matching face; the flag shows whether any
// matched.
int CALLBACK faceFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontInstalled(const char* face) {
    HDC dc = ::GetDC(nullptr);
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 bytes are copied into the zeroed structure, so a long name is cut
    // short but still ends in zero.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    ::EnumFontFamiliesExA(dc, &lf, faceFound, reinterpret_cast<LPARAM>(&found), 0);
    ::ReleaseDC(nullptr, dc);
    return found;
}

} // namespace

// --------------------------------------------------------------- OptionGrid

namespace {

// The grids of the process, which share one pair of fonts.
std::vector<OptionGrid*>& liveGrids() {
    // Used to reach every grid when fonts are rebuilt. create adds the grid and the destructor
    // removes it.
    static std::vector<OptionGrid*> grids;
    return grids;
}

// The old and new handle pairs handed to takeNewFont through the enumeration's LPARAM.
struct FontSwap {
    HFONT oldNormal, oldBold, newNormal, newBold;
};

// EnumChildWindows also reaches nested children such as editor lists. Only windows using one of
// the old shared fonts are switched, with a redraw; any other font is left alone. Returning TRUE
// continues the walk.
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
    // Editors go first, while their items still exist; the child window objects go before the
    // grid's own window.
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
    // The grid leaves the shared list last, after its windows and its share of the fonts are gone.
    grids.erase(std::remove(grids.begin(), grids.end(), this), grids.end());
}

// Builds both shared fonts from the menu font's height, weight and italic, in the screen's
// character set. When the menu's character set is 0, 1 or 2 (ANSI, default or symbol), the face is
// Tahoma if installed, else MS Sans Serif; otherwise it is the menu's own face. The bold font
// differs only in weight.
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
    // Any fonts still held are deleted here. systemChanged nulls the globals first so that
    // editors' handles survive until the swap.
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
    // The dpi is read before anything is scaled with it.
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    TEXTMETRICA normal{}, bold{};
    HGDIOBJ old = ::SelectObject(screen, normalFont());
    ::GetTextMetricsA(screen, &normal);
    ::SelectObject(screen, boldFont());
    ::GetTextMetricsA(screen, &bold);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    // The row is tall enough for the normal font's text plus spacing, but never shorter than the
    // base row height.
    rowHeight_ = std::max(px(kRowHeight), static_cast<int>(normal.tmHeight) + px(kRowTextSpace));
    // The pane holds the bold title and two lines of description.
    descriptionHeight_ =
        std::max(px(kDescriptionHeight),
                 static_cast<int>(bold.tmHeight + 2 * normal.tmHeight) + 2 * px(kDescriptionInset));
}

RECT OptionGrid::expandBox(const OptionItem* item, int top) const {
    const int side = px(kExpandBox);
    // Level 1 starts at the left edge offset; each deeper level moves one indent right.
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
    // Nulled so createFonts makes new handles without deleting the ones editors are still using.
    gNormalFont = gBoldFont = nullptr;
    createFonts();
    swap.newNormal = normalFont();
    swap.newBold = boldFont();
    // For each grid, editors switch fonts before re-measuring. Every item's height is then reset
    // to the new row height, and the children, scroll range and editors are laid out again in that
    // order.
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
    // Only now, with no window left using them, are the old fonts deleted.
    if (swap.oldNormal)
        ::DeleteObject(swap.oldNormal);
    if (swap.oldBold)
        ::DeleteObject(swap.oldBold);
}

void OptionGrid::releaseFonts() {
    // Only the last holder deletes; the globals are nulled so the next create builds fresh ones.
    if (--gGridCount > 0)
        return;
    if (gNormalFont)
        ::DeleteObject(gNormalFont);
    if (gBoldFont)
        ::DeleteObject(gBoldFont);
    gNormalFont = gBoldFont = nullptr;
}

HFONT OptionGrid::normalFont() const {
    // The stock GUI font stands in while no shared font exists. Stock objects need no deleting.
    return gNormalFont ? gNormalFont : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

HFONT OptionGrid::boldFont() const {
    return gBoldFont ? gBoldFont : normalFont();
}

bool OptionGrid::create(DWORD style, const RECT& rect, HWND parent, UINT id, DWORD gridStyle) {
    // A grid is created once; a second call fails without touching the font count.
    if (hwnd())
        return false;
    gridStyle_ = gridStyle;
    id_ = id;
    // The shared fonts must exist before measure reads their metrics.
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
    // The module is loaded as a data file only to take a cursor from it. If either load fails, the
    // system hand cursor is used.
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
    // With the description style, the pane takes descriptionHeight_ at the bottom, and the rows
    // never get a negative height. For example, a client 300 high with a pane of 60 gives rows
    // 0–240 and a pane 240–300. Without the style, the pane starts at the bottom with zero height.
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
    // The rows window is made only if the pane was.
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
        // This is the same split as in create, redone on every size change.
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
        // WM_SIZE can come while the grid's own window is being created, before either child
        // exists.
        if (rows_ && description_)
            layoutChildren();
        return 0;
    case WM_ENABLE:
        // Repaints so both panes redraw after the enabled state changes.
        invalidate();
        return 0;
    case WM_SETFOCUS:
        if (rows_)
            ::SetFocus(rows_->hwnd());
        return 0;
    case WM_SYSCOLORCHANGE:
        // A system colour change also rebuilds the fonts and layout of every grid.
        systemChanged();
        return 0;
    case WM_ERASEBKGND:
        // Skips erasing, since the two children cover the client area.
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
    // Items are laid out and repainted again after the owner and notify setting change.
    layoutItems();
    invalidate();
}

LRESULT OptionGrid::notify(int code, OptionItem* item) {
    // Returns 0 when notifications are off or there is no owner, and callers read 0 as going
    // ahead. Otherwise the owner's WM_NOTIFY reply is returned synchronously.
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
    // An empty pointer adds nothing and returns null.
    if (!item)
        return nullptr;
    OptionItem* p = parent ? parent : &root_;
    item->parent_ = p;
    item->grid_ = this;
    item->number_ = nextNumber_++;
    // Items take the row height measured in create; systemChanged resets it when the fonts change.
    item->height_ = rowHeight_;
    item->next_ = nullptr;
    if (!p->firstChild_) {
        p->firstChild_ = item;
    } else {
        // A new item is appended after its parent's last child, so siblings keep insertion order.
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
    // Each call removes the current first child, so the loop ends once all descendants are gone.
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
    // The owner is told while the item still exists; its editor is destroyed and then the object
    // is freed by the erase.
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
    // Leaves get the flag too. Unlike toggleExpand, this sends no kGridItemExpanding and calls no
    // expandChanged.
    for (const auto& item : owned_)
        item->expanded_ = true;
    updateScrollRange();
    invalidate();
}

// Keeps the split between the gutter and one gutter short of the right edge. For example, with a
// gutter of 10 and rows 300 wide, 5 becomes 10 and 400 becomes 290. With rows only 15 wide, only
// the lower bound applies.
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
    // Unlike changeSelection alone, this also expands hidden ancestors and scrolls the item into
    // view.
    changeSelection(item);
    if (item)
        ensureVisible(item);
}

int OptionGrid::rowsClientWidth() const {
    RECT r{};
    if (rows_ && rows_->hwnd())
        ::GetClientRect(rows_->hwnd(), &r);
    // Gives 0 when the rows window does not exist.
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
    // Reversed so the first child is popped first. For example, a root with children A and B,
    // where A is expanded over A1 and A2, gives A, A1, A2, B.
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

// Gives the item's unscrolled top: the sum of the heights of the visible rows above it. An item
// that is not visible gets the total height.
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
    // setScroll limits the offset to nMax - nPage. For example, content 500 high in rows 200 high
    // gives a page of 201 and a largest offset of 299.
    si.nPage = static_cast<UINT>(rowsClientHeight() + 1);
    ::SetScrollInfo(rows_->hwnd(), SB_VERT, &si, TRUE);
    // Content shorter than the page cannot scroll, so the offset returns to the top.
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
    // Editors are moved and the grid repainted only when the clamped offset actually changed.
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
    // Collapsed ancestors are opened directly, without asking the owner.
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
    // A fully visible row leaves the scroll alone.
    if (top >= scroll_ && top <= scroll_ + h - item->height_)
        return;
    // A row above the view goes to the top. A row below it ends up with one row's height of space
    // under it: with 20-pixel rows, top 400 and rows 200 high, the offset becomes 240 and the row
    // shows at 160–180.
    if (top < scroll_)
        setScroll(top);
    else
        setScroll(top + 2 * item->height_ - h);
}

void OptionGrid::changeSelection(OptionItem* item) {
    OptionItem* old = selected_;
    // Reselecting the same item does nothing and sends no notification.
    if (old == item)
        return;
    // The old item's deselected hook runs before the new item's selected hook. The owner is told
    // even when the selection becomes null.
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
    // A leaf, or an owner's nonzero reply, leaves the item unchanged and returns false.
    if (!item || !item->hasChildren() || notify(kGridItemExpanding, item) != 0)
        return false;
    item->expanded_ = !item->expanded_;
    item->expandChanged(item->expanded_);
    updateScrollRange();
    // Editors are moved because the rows below the toggled item shift.
    layoutItems();
    invalidate();
    return true;
}

void OptionGrid::activateSelected() {
    // Only options, at level 2 or deeper, have editors; categories and read-only items are
    // skipped.
    if (selected_ && selected_->level() >= 2 && !selected_->readOnly_)
        selected_->activate();
}

// p is in the rows window's client coordinates, and row tops are shifted up by the scroll offset.
// On option rows, a band of kSplitterZone on either side of labelWidth_ is the splitter and
// everything right of it is the value. Category rows are always label or expand box.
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
    // The owner hears every click in an enabled grid before the click is acted on, including
    // clicks on no row.
    notify(kGridLButtonDown, item);
    ::SetFocus(rows_->hwnd());
    switch (hit) {
    case Hit::Splitter:
        if (notify(kGridSplitterDrag, item) == 0) {
            ::SetCapture(rows_->hwnd());
            dragging_ = true;
            // The drag starts at the current split; onMouseMove follows the pointer from here.
            dragX_ = labelWidth_;
            invalidate();
        }
        break;
    case Hit::ExpandBox:
        // Collapsing can hide the selected row; the selection is then dropped.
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
        // A click on an option's value also opens its editor, unless the owner refuses or the item
        // is read-only.
        if (hit == Hit::Value && item->level() >= 2 && notify(kGridEditorOpening, item) == 0 &&
            !item->readOnly_)
            item->activate();
        ensureVisible(item);
        break;
    case Hit::Nothing:
        // A click below the rows clears the selection. With nothing selected, changeSelection
        // would send nothing, so the owner is still told directly.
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
    // Only dragX_ changes during a drag; the label width is set on release.
    dragX_ = p.x;
    invalidate();
}

void OptionGrid::onLButtonUp(POINT p) {
    if (!dragging_)
        return;
    dragging_ = false;
    ::ReleaseCapture();
    const int narrowest = px(kNarrowestLabel);
    // Below the narrowest allowed width, the drop snaps to it. Otherwise the width is capped short
    // of the right edge, and setLabelWidth clamps it again.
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
    // A double-click on the splitter fits the label column to the widest visible label, each
    // measured in the font its level uses.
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
        // For example, a widest label ending at 140 with an inset of 4 asks for 144, unless the
        // rows are too narrow.
        setLabelWidth(std::min(widest + px(kTextInset), rowsClientWidth() - px(kSplitterEndGap)));
        layoutItems();
        return;
    }
    // Otherwise only a row with children can toggle, and not from an option's value or from the
    // expand box.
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
    // With no visible selection the index is -1: Up then goes to the last row and Down to the
    // first.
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
        // Left first collapses an open parent and Right first opens a closed one. If the owner
        // vetoes, the selection does not move.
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
        // Tab moves only from an option, Shift+Tab moving back. It then opens the editor of
        // whatever is selected now.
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

// Line steps are one row and page steps one page. Thumb drags use the 32-bit nTrackPos, and
// setScroll clamps every result.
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
    // Wheel turns are ignored when the content fits the rows window.
    if (si.nMax <= rowsClientHeight())
        return;
    ::SetFocus(rows_->hwnd());
    // Each message scrolls exactly one row, whatever the size of the delta.
    setScroll(scroll_ + (delta > 0 ? -rowHeight_ : rowHeight_));
}

bool OptionGrid::onSetCursor() {
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(rows_->hwnd(), &p);
    OptionItem* item = nullptr;
    switch (hitTest(p, &item)) {
    case Hit::Splitter:
        // Returns false when the split cursor did not load, leaving the cursor to the caller.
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

HWND OptionGrid::rows() const {
    // Gives null before create has made the rows window.
    return rows_ ? rows_->hwnd() : nullptr;
}
