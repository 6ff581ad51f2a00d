/*
 * Runs the rows pane's messages and paints both panes. Mouse, key, scroll and cursor input goes
 * straight to the grid's handlers. WM_COMMAND, the owner-draw messages and the posted focus-lost
 * message are sent on to the item whose number matches the control ID. Each paint redraws the
 * whole pane from the grid's state. paintRows also stores each visible row's value cell, expand
 * box and label end on its item. Rows scrolled out of view get empty rectangles, so stale
 * positions are never kept.
 */
#include "engine/dialog/option_grid_panes.h"

#include "engine/dialog/option_editors.h"
#include "engine/dialog/option_grid_parts.h"

#include <windowsx.h>

#include <string>
#include <vector>

using namespace option_grid_parts;

// A depth-first, pre-order search of the items under `from`, not counting `from` itself. It
// returns the first item with that number, or null if none matches, so the cost grows with the
// number of items.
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
    // paintRows fills the whole client area, so skipping the erase costs nothing and avoids a
    // flash of background.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paintClient([this](HDC dc, const RECT& client) { grid_.paintRows(dc, client); }, true);
        return 0;
    case WM_GETDLGCODE:
        // Asks a parent dialog to pass on arrows, Tab, Enter and characters instead of using them
        // to move between controls, so they reach onKey.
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
        // onKey returns false for keys it leaves alone; those get default handling.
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
        // Returning TRUE keeps the cursor that onSetCursor chose. Returning false, or a point
        // outside the client area, lets the default handler restore the class cursor.
        if (LOWORD(lp) == HTCLIENT && grid_.onSetCursor())
            return TRUE;
        return defaultProc(msg, wp, lp);
    case WM_SIZE:
        // After a resize, the scroll range follows the new height. The current label width is
        // given to setLabelWidth again so it is applied to the new size. Every editor is moved,
        // because editorRect depends on the rows client width.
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
        // If the capture is lost during a splitter drag, the drag ends and the pane is repainted.
        // Otherwise the inverted bar that paintRows draws while dragging_ is set would stay.
        if (grid_.dragging_) {
            grid_.dragging_ = false;
            grid_.invalidate();
        }
        return 0;
    case WM_COMMAND:
        // Editors are created with their item's number as control ID, so LOWORD finds the item and
        // HIWORD is the notification code. IDs with no matching item are ignored.
        if (OptionItem* item = itemByNumber(&grid_.root_, LOWORD(wp)))
            item->editorCommand(HIWORD(wp), reinterpret_cast<HWND>(lp));
        return 0;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // Only combo boxes are measured, and they use the font list's measure. Any other control
        // falls through to the default handler.
        if (mi->CtlType != ODT_COMBOBOX)
            break;
        CFontComboBox::measureItem(*mi);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        // Owner-drawn entries are drawn only for a FontItem's list. Any other control ID falls
        // through to default.
        if (auto* font =
                dynamic_cast<FontItem*>(itemByNumber(&grid_.root_, static_cast<int>(di->CtlID)))) {
            font->fonts().drawItem(*di);
            return TRUE;
        }
        break;
    }
    case WM_DELETEITEM: {
        const auto* di = reinterpret_cast<const DELETEITEMSTRUCT*>(lp);
        // Only combo entries that carry item data go to CFontComboBox::deleteItem.
        if (di->CtlType == ODT_COMBOBOX && di->itemData != 0) {
            CFontComboBox::deleteItem(*di);
            return TRUE;
        }
        break;
    }
    case WM_EDITOR_FOCUS_LOST: {
        // The item must still be editing. A list that just committed on CBN_SELCHANGE is no longer
        // editing, so its later focus-lost post does nothing.
        OptionItem* item = itemByNumber(&grid_.root_, static_cast<int>(wp));
        auto* edited = dynamic_cast<EditorItem*>(item);
        if (!edited || !edited->editing())
            return 0;
        HWND focus = ::GetFocus();
        const bool inEditor =
            focus && (focus == edited->editor() || ::IsChild(edited->editor(), focus));
        // Focus that moved to the editor itself or to one of its children, such as one of a delay
        // editor's lists, leaves the edit open.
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

// ----------------------------------------------------------------- painting

void OptionGrid::paintRows(HDC dc, const RECT& client) {
    // Draws the whole rows pane into dc. Rows are placed one after another using their own
    // heights, starting at minus the scroll offset.
    const int w = client.right, h = client.bottom;
    HGDIOBJ oldFont = ::SelectObject(dc, normalFont());
    const bool enabled = ::IsWindowEnabled(hwnd()) != FALSE;
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const int gutter = px(kGutter), inset = px(kTextInset);

    // The whole client area is filled with the face colour first. The area 2 pixels inside is then
    // filled with the window colour, or face when disabled, leaving a border that DrawEdge covers
    // at the end.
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
    // Example with 21-pixel rows and scroll_ 30: the first row spans -30 to -9 and is skipped. The
    // second spans -9 to 12 and is drawn, clipped at the top.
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
        // Level 1 means a direct child of the root. These are the category rows: full width, bold
        // label, lines above and below, and no value cell.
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
            // labelTextRight_ is measured in the font that drew the label.
            item->labelTextRight_ = label.left + textWidth(dc, item->label_);
            ::SelectObject(dc, normalFont());
            hLine(dc, gutter, w, top, shadow);
            hLine(dc, gutter, w, bottom - 1, shadow);
            item->valueRect_ = RECT{};
        } else {
            if (item->selected_) {
                // An option's highlight covers only the label column, up to where the value cell
                // begins.
                RECT sel{gutter, top, labelWidth_ + inset, bottom};
                fillRect(dc, sel, ::GetSysColor(COLOR_HIGHLIGHT));
                if (enabled)
                    text = ::GetSysColor(COLOR_BTNHIGHLIGHT);
            }
            ::SetTextColor(dc, text);
            RECT label{labelX, top, labelWidth_, bottom};
            const std::string shown = fitText(dc, item->label_, label.right - label.left);
            ::DrawTextA(dc, shown.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            // This uses the full label's width, not the cut text's, so a cut label reports an end
            // past the column.
            item->labelTextRight_ = label.left + textWidth(dc, item->label_);
            // The same cell that OptionItem::editorRect computes, so an open editor lies exactly
            // over it. Its bottom stops one pixel short to leave the row's line.
            RECT value{labelWidth_ + inset, top, w - px(2), bottom - 1};
            item->valueRect_ = value;
            fillRect(dc, value, enabled ? window : face);
            // When the editor is shown it covers the value, so the value is not drawn. The clip
            // keeps drawValue inside the cell, and RestoreDC undoes the clip and whatever
            // drawValue changed.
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
            // A category row keeps its own fill behind the box. Deeper rows get the window colour.
            if (item->level() > 1)
                fillRect(dc, box, window);
            HBRUSH frame = ::CreateSolidBrush(shadow);
            ::FrameRect(dc, &box, frame);
            ::DeleteObject(frame);
            // The bars keep their 96-dpi proportions: 2 pixels from the
            // edges of the 9-pixel box, through its middle.
            const int middle = side / 2, gap = (side - 1) * 2 / 8;
            hLine(dc, x + gap, x + side - gap, by + middle, RGB(0, 0, 0));
            // A collapsed row draws the vertical bar as well, making a plus. An expanded row shows
            // only the horizontal bar.
            if (!item->expanded_)
                vLine(dc, x + middle, by + gap, by + side - gap, RGB(0, 0, 0));
        } else {
            item->expandRect_ = RECT{};
        }
    }
    vLine(dc, gutter, 0, h, shadow);
    RECT edge = client;
    ::DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);

    // While the splitter is dragged, a 4-pixel band centred on dragX_ is inverted with a pattern
    // brush. Since every paint redraws from scratch, the band moves with the drag. The brush is
    // deselected before it and its bitmap are deleted.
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

    ::SelectObject(dc, oldFont);
}

// Shows the selected item's label in bold on one line, cut with an ellipsis. DrawText returns the
// height that line used, and the word-wrapped description starts below it. With no selection and
// no kGridDefaultText style, both texts are empty and only the frame is drawn.
void OptionGrid::paintDescription(HDC dc, const RECT& client) {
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
    ::SelectObject(dc, oldFont);
}
