/*
 * Draws and manages the cells of ThumbnailGrid, a scrolled child window of picture cells. WM_SIZE
 * runs updateLayout, which works out the columns, the rows, the scroll range and the cap on held
 * pictures. WM_PAINT walks the visible cells from firstIndex. It prepares each real item, decoding
 * it on first view and keeping held_ in least-recently-painted order, and has ThumbnailItem::draw
 * paint it, with emptyItem_ used past the last item. Items must be added after create, because
 * each copies the grid's palette mode and palette when added, and updateLayout must follow the
 * adding. Clicks set selection_ by hit-testing the same cell rectangles that paint uses.
 */
#include "engine/dialog/thumbnail_grid.h"

#include "imaging/image_win.h"

#include <algorithm>

namespace {

// Fills a rectangle given as left, top, width, height with a solid colour.
void fill(HDC dc, int x, int y, int w, int h, COLORREF colour) {
    // Zero or negative sizes, as a cell narrower than its frame would give, draw nothing.
    if (w <= 0 || h <= 0)
        return;
    const RECT r{x, y, x + w, y + h};
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour; the
    // old background colour is put back so later text keeps its own.
    const COLORREF old = ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

// The button face a shade darker; each channel wraps around below 0.
COLORREF emptyCellColour() {
    // A face of (192, 192, 192) gives (184, 184, 184).
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    return RGB((GetRValue(face) - 8) & 0xFF, (GetGValue(face) - 8) & 0xFF,
               (GetBValue(face) - 8) & 0xFF);
}

} // namespace

void ThumbnailItem::draw(HDC dc, int x, int y, int w, int h, bool selected, bool focused,
                         bool showNames, int cellNumber) const {
    HPALETTE oldPalette = nullptr;
    // On a 256-colour display the halftone palette is selected and realized first, so the pixels
    // of the reduced pictures map onto it; the old palette is put back at the end.
    if (paletteMode && palette) {
        oldPalette = ::SelectPalette(dc, palette, FALSE);
        ::RealizePalette(dc);
    }
    // emptyItem_ paints the cells past the last item flat, with no frame or label.
    if (empty) {
        fill(dc, x, y, w, h, emptyCellColour());
    } else if (decoded && picture) {
        // f and t are the frame and label colours: highlight colours for the selected cell, button
        // colours otherwise.
        const COLORREF f = ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
        const COLORREF t = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
        const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
        const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
        // Raised outer edge.
        fill(dc, x, y, w - 1, 1, light);
        fill(dc, x, y, 1, h - 1, light);
        fill(dc, x + w - 1, y, 1, h, shadow);
        fill(dc, x, y + h - 1, w, 1, shadow);
        // The frame, in the selection's colour.
        fill(dc, x + 1, y + 1, w - 2, 4, f);
        fill(dc, x + 1, y + 1, 4, h - 2, f);
        fill(dc, x + w - 5, y + 1, 4, h - 2, f);
        // This one-pixel line at h-15 separates the picture area from the label strip below it.
        fill(dc, x + 1, y + h - 15, w - 2, 1, f);
        fill(dc, x + 1, y + h - 3, w - 2, 2, f);
        // Sunken inner edge around the picture.
        fill(dc, x + 5, y + 5, w - 10, 1, shadow);
        fill(dc, x + 5, y + 5, 1, h - 20, shadow);
        fill(dc, x + w - 6, y + 5, 1, h - 20, light);
        fill(dc, x + 5, y + h - 16, w - 10, 1, light);
        // For a small 75x66 cell at (0, 0) the picture covers x 6..68 and y 6..49. The light inner
        // edge is row 50 and the frame row 51 sits above the label strip, rows 52..62. Frame rows
        // 63..64 and the shadow row 65 close the cell.
        drawImage(*picture, dc, x + 6, y + 6, w - 12, h - 22);
        // cellNumber is the cell's position counting from 1, not the item number; the name follows
        // after a colon only when names are shown.
        std::string label = std::to_string(cellNumber);
        if (showNames)
            label += ":" + name;
        // The label is clipped to the strip inside the side frames, and ETO_OPAQUE refills the
        // strip with the frame colour, so a shorter label leaves no trace of a longer one.
        const RECT clip{x + 5, y + h - 14, x + w - 5, y + h - 3};
        const COLORREF oldBack = ::SetBkColor(dc, f);
        const COLORREF oldText = ::SetTextColor(dc, t);
        ::ExtTextOutA(dc, x + 5, y + h - 15, ETO_OPAQUE | ETO_CLIPPED, &clip, label.c_str(),
                      static_cast<UINT>(label.size()), nullptr);
        ::SetTextColor(dc, oldText);
        ::SetBkColor(dc, oldBack);
        // The dotted focus rectangle lies on the frame just inside the outer edge, and only on the
        // selected cell while the grid has focus.
        if (selected && focused) {
            const RECT focus{x + 2, y + 2, x + w - 2, y + h - 2};
            ::DrawFocusRect(dc, &focus);
        }
    }
    // A picture that did not decode leaves its cell undrawn.
    if (oldPalette)
        ::SelectPalette(dc, oldPalette, FALSE);
}

ThumbnailGrid::ThumbnailGrid() {
    // Marked empty so that draw fills those cells flat; setLargeCells and create fill in its other
    // fields.
    emptyItem_.empty = true;
}

ThumbnailGrid::~ThumbnailGrid() {
    // The window goes first (Window's destructor would be too late for the
    // font and palette it draws with).
    destroy();
    // The grid owns the font and the palette; items only copy the palette handle.
    if (font_)
        ::DeleteObject(font_);
    if (palette_)
        ::DeleteObject(palette_);
}

// Small cells are 75x66 and large ones 104x105; updateLayout must run afterwards, since columns
// and rows come from these sizes.
void ThumbnailGrid::setLargeCells(bool large) {
    cellWidth_ = large ? kLargeWidth : kSmallWidth;
    cellHeight_ = large ? kLargeHeight : kSmallHeight;
    emptyItem_.large = large;
}

bool ThumbnailGrid::create(HWND parent, const RECT& rect, UINT id, DWORD style) {
    HDC screen = ::GetDC(nullptr);
    // PLANES times BITSPIXEL equal to 8 means a 256-colour screen; only then is a halftone palette
    // made, once, and kept for later calls to create.
    paletteMode_ = ::GetDeviceCaps(screen, PLANES) * ::GetDeviceCaps(screen, BITSPIXEL) == 8;
    if (paletteMode_ && !palette_)
        palette_ = ::CreateHalftonePalette(screen);
    ::ReleaseDC(nullptr, screen);
    // Items added from here on copy this mode and palette; ones added before create keep false and
    // null and draw without a palette.
    emptyItem_.paletteMode = paletteMode_;
    emptyItem_.palette = palette_;
    if (!font_)
        font_ = ::CreateFontA(-9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");

    CreateParams p;
    p.exStyle = WS_EX_STATICEDGE;
    p.className = registerClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    // WS_VSCROLL is always added, since scrolling goes by rows through this bar.
    p.style = style | WS_VSCROLL;
    p.place(parent, rect, id);
    return Window::create(p);
}

bool ThumbnailGrid::addItem(const uint8_t* data, size_t length, const std::string& name,
                            int itemNumber, bool large) {
    // The other overload returns true, so this one does as well.
    if (!addItem(name, itemNumber, large))
        return false;
    ThumbnailItem& item = *items_.back();
    // Without bytes the cell is marked unreadable at once, so prepare never decodes it and draw
    // leaves the cell blank.
    if (data && length > 0)
        item.data.assign(data, data + length);
    else
        item.unreadable = true; // nothing to decode, and no source to ask
    return true;
}

bool ThumbnailGrid::addItem(const std::string& name, int itemNumber, bool large) {
    auto item = std::make_unique<ThumbnailItem>();
    item->name = name;
    item->itemNumber = itemNumber;
    item->large = large;
    item->paletteMode = paletteMode_;
    item->palette = palette_;
    items_.push_back(std::move(item));
    return true;
}

void ThumbnailGrid::decode(ThumbnailItem& item, const std::vector<uint8_t>& data) const {
    auto picture = std::make_unique<Image>();
    // An empty buffer or a failed decode marks the item unreadable for good, and the new picture
    // is dropped.
    if (data.empty() || !picture->decode(data.data(), data.size(), kFormatAny)) {
        item.unreadable = true;
        return;
    }
    if (paletteMode_ && palette_) {
        // 8-bit pictures are raised to 24 bits first, so every picture goes into the reduction at
        // 24 bits.
        if (picture->bitsPerPixel() == 8)
            picture->raiseTo24Bits();
        PALETTEENTRY entries[256] = {};
        ::GetPaletteEntries(palette_, 0, 256, entries);
        ColorTable table{};
        // The palette's 256 entries become the colour table, each put into RgbQuad's blue, green,
        // red order.
        for (int i = 0; i < 256; ++i)
            table[i] = RgbQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        picture->reduceTo8Bits(table, true);
    }
    item.picture = std::move(picture);
    // decoded is set only here, once picture holds the result.
    item.decoded = true;
}

void ThumbnailGrid::prepare(int index) {
    ThumbnailItem& item = *items_[static_cast<size_t>(index)];
    // Unreadable items are never tried again and never enter held_.
    if (item.unreadable)
        return;
    if (item.decoded) {
        // Now the most recently painted.
        const auto at = std::find(held_.begin(), held_.end(), index);
        // std::rotate moves the index to the back, the most recent end: held [4, 7, 9] with 7
        // painted again becomes [4, 9, 7].
        if (at != held_.end())
            std::rotate(at, at + 1, held_.end());
        return;
    }
    // Bytes given to addItem stay with the item, so a picture freed by release is decoded again
    // from them; items without bytes ask the source each time they are decoded.
    if (!item.data.empty()) {
        decode(item, item.data);
    } else {
        std::vector<uint8_t> data;
        if (source_ && source_(item.itemNumber, data))
            decode(item, data);
        else
            item.unreadable = true;
    }
    if (!item.decoded)
        return;
    // With a limit of 3 and held [4, 7, 9], decoding 12 gives [4, 7, 9, 12], and release frees
    // item 4's picture. heldLimit_ is at least 1, so the picture just decoded stays.
    held_.push_back(index);
    release(heldLimit_);
}

void ThumbnailGrid::release(int count) {
    if (static_cast<int>(held_.size()) <= count)
        return;
    // A negative count counts as 0. With 5 held and a count of 3, excess is 2, and the pictures at
    // held_[0] and held_[1] are freed. Only picture and decoded are cleared; data and unreadable
    // stay, so the cell decodes again when painted.
    const auto excess = held_.size() - static_cast<size_t>(std::max(count, 0));
    for (size_t i = 0; i < excess; ++i) {
        ThumbnailItem& item = *items_[static_cast<size_t>(held_[i])];
        item.picture.reset();
        item.decoded = false;
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(excess));
}

void ThumbnailGrid::updateLayout() {
    // Before create there is no window to measure.
    if (!hwnd())
        return;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Cell n fits when its right edge, 4 + n*(w+6) - 6, lies inside the client width, hence width
    // + 2. A 400-pixel width with small cells gives 402 / 81 = 4 columns.
    columns_ = (width + 2) / (cellWidth_ + kGap);
    // visibleRows_ adds one for the partly shown row at the bottom, while pageRows_ counts whole
    // rows only. A height of 300 with small cells gives 302 / 72 = 4 page rows and 5 visible rows.
    visibleRows_ = (height + 2) / (cellHeight_ + kGap) + 1;
    pageRows_ = (height + 2) / (cellHeight_ + kGap);
    const int count = itemCount();
    // Narrower than one cell, columns is 0 and each item counts as a row; otherwise rows round up,
    // so 10 items in 4 columns make 3.
    totalRows_ = columns_ == 0 ? count : (count + columns_ - 1) / columns_;
    // Three screens of visible cells, 3 x 4 x 5 = 60 for the numbers above, and at least 1; a
    // smaller window frees pictures at once.
    heldLimit_ = std::max(1, kScreensHeld * columns_ * visibleRows_);
    release(heldLimit_);

    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMin = 1;
    info.nMax = totalRows_;
    info.nPage = static_cast<UINT>(pageRows_);
    // Positions are 1-based row numbers. A position below 1, such as a new scroll bar's 0, is set
    // to 1; any other is kept for the system to fit to the new range.
    if (scrollPosition() < 1) {
        info.fMask |= SIF_POS;
        info.nPos = 1;
    }
    ::SetScrollInfo(hwnd(), SB_VERT, &info, TRUE);
    ::InvalidateRect(hwnd(), nullptr, TRUE);
}

int ThumbnailGrid::selectedItemNumber() const {
    // selection_ starts at 0, so the first cell is selected as soon as there is one item.
    if (selection_ < 0 || selection_ >= itemCount())
        return -1;
    return items_[static_cast<size_t>(selection_)]->itemNumber;
}

int ThumbnailGrid::scrollPosition() const {
    return ::GetScrollPos(hwnd(), SB_VERT);
}

int ThumbnailGrid::firstIndex() const {
    // Position 3 with 4 columns starts at index 8; max keeps index 0 while the position is still
    // 0.
    return std::max(0, columns_ * (scrollPosition() - 1));
}

RECT ThumbnailGrid::cellRect(int row, int column) const {
    // Row and column count from the top-left visible cell: small row 1, column 2 lies at (166,
    // 76).
    const int x = column * (cellWidth_ + kGap) + kMargin;
    const int y = row * (cellHeight_ + kGap) + kMargin;
    return RECT{x, y, x + cellWidth_, y + cellHeight_};
}

void ThumbnailGrid::paint(HDC dc) {
    HGDIOBJ oldFont = font_ ? ::SelectObject(dc, font_) : nullptr;
    // Walks visibleRows_ * columns_ cells, with the index running across each row. Each real cell
    // is prepared before it is drawn, and later cells are drawn with emptyItem_. Since the limit
    // covers three screens, the pictures of this screen are not freed during the pass.
    int index = firstIndex();
    for (int row = 0; row < visibleRows_; ++row) {
        for (int column = 0; column < columns_; ++column, ++index) {
            const RECT r = cellRect(row, column);
            if (index < itemCount())
                prepare(index);
            const ThumbnailItem& item =
                index < itemCount() ? *items_[static_cast<size_t>(index)] : emptyItem_;
            // Selection is by index, and the label number is index + 1.
            item.draw(dc, r.left, r.top, cellWidth_, cellHeight_, index == selection_, focused_,
                      showNames_, index + 1);
        }
    }
    if (oldFont)
        ::SelectObject(dc, oldFont);
}

void ThumbnailGrid::eraseBackground(HDC dc) {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const int saved = ::SaveDC(dc);
    // Every cell is cut from the clip region, so only the margins and gaps get the button face and
    // cells are not blanked before WM_PAINT draws them; SaveDC and RestoreDC put the clip region
    // back.
    for (int row = 0; row < visibleRows_; ++row)
        for (int column = 0; column < columns_; ++column) {
            const RECT r = cellRect(row, column);
            ::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        }
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::RestoreDC(dc, saved);
}

void ThumbnailGrid::onButtonDown(POINT p) {
    // WM_NEXTDLGCTL with lParam TRUE moves the parent dialog's focus to this control, so focus
    // follows a click; it is sent once more if the first did not take.
    if (::GetFocus() != hwnd()) {
        HWND parent = ::GetParent(hwnd());
        ::SendMessageA(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd()), TRUE);
        if (::GetFocus() != hwnd())
            ::SendMessageA(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hwnd()), TRUE);
    }
    // A click in a gap, on a cell past the last item or on the selected cell changes nothing, and
    // only a changed selection repaints.
    int index = firstIndex();
    for (int row = 0; row < visibleRows_; ++row) {
        for (int column = 0; column < columns_; ++column, ++index) {
            const RECT r = cellRect(row, column);
            if (!::PtInRect(&r, p))
                continue;
            if (index < itemCount() && index != selection_) {
                selection_ = index;
                ::InvalidateRect(hwnd(), nullptr, FALSE);
            }
            return;
        }
    }
}

// Repainted without erasing, since every visible cell is redrawn in full.
void ThumbnailGrid::scrollTo(int position) {
    ::SetScrollPos(hwnd(), SB_VERT, position, TRUE); // the system keeps it in range
    ::InvalidateRect(hwnd(), nullptr, FALSE);
}

bool ThumbnailGrid::wheel(UINT keys, int delta) {
    if ((keys & (MK_SHIFT | MK_CONTROL)) != 0)
        return false;
    // Any negative delta, whatever its size, moves one row down; any other moves one row up.
    scrollTo(scrollPosition() + (delta < 0 ? 1 : -1));
    return true;
}

LRESULT ThumbnailGrid::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(hwnd(), &ps);
        paint(dc);
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        eraseBackground(reinterpret_cast<HDC>(wp));
        // Returning 1 tells the system the background has been erased.
        return 1;
    case WM_SIZE:
        updateLayout();
        return 0;
    case WM_LBUTTONDOWN:
        // The coordinates go through short, so points left of or above the window come out
        // negative.
        onButtonDown(POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))});
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // focused_ only decides whether the focus rectangle is drawn, so both messages just
        // repaint.
        focused_ = msg == WM_SETFOCUS;
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        return 0;
    case WM_VSCROLL: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(hwnd(), SB_VERT, &info);
        // Starts from the current position. Lines move one row and pages pageRows_, while thumb
        // messages take nTrackPos, the position while dragging; results out of range are left to
        // scrollTo.
        int position = info.nPos;
        switch (LOWORD(wp)) {
        case SB_LINEUP:
            --position;
            break;
        case SB_LINEDOWN:
            ++position;
            break;
        case SB_PAGEUP:
            position -= pageRows_;
            break;
        case SB_PAGEDOWN:
            position += pageRows_;
            break;
        case SB_TOP:
            position = 1;
            break;
        case SB_BOTTOM:
            position = totalRows_;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            position = info.nTrackPos;
            break;
        // Other codes, such as SB_ENDSCROLL, keep the position and only repaint.
        default:
            break;
        }
        scrollTo(position);
        return 0;
    }
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
