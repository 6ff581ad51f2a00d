#pragma once
// OptionGrid: a property grid. A scrolling list of bold category rows, each
// followed by its options (name on the left, value on the right), and a
// description pane under the list for the selected row. Clicking a value
// opens the option's editor over the value cell. The grid tells its owner
// what happens through WM_NOTIFY (OptionGridNotify); some notifications can
// be refused by answering non-zero.
//
// Items are plain objects owned by the grid once inserted; each kind
// (CategoryItem, ListItem, DelayItem, ...) brings its own editor window,
// created hidden as a child of the rows window with the item's number as its
// control ID. The kinds are in option_items, their editor windows in
// option_editors, the rows and description panes in option_grid_panes.
#include "engine/dialog/color_choices.h"
#include "engine/dialog/font_combo_box.h"
#include "engine/dialog/option_items.h"
#include "framework/window.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class OptionGrid;

// Grid style flags.
enum : DWORD {
    kGridDescription = 1,   // description pane shown
    kGridNotify = 2,        // notifications sent to the owner
    kGridDefaultText = 4,   // the pane explains itself when nothing is selected
    kGridGutter = 8,        // left gutter in the button-face colour
    kGridShadeCategory = 16 // category rows shaded
};

// Notification codes (NMHDR code).
enum : int {
    kGridLButtonDown = -2,
    kGridDoubleClick = -3,
    kGridItemInserted = -1101,
    kGridItemDeleted = -1102,
    kGridItemCommitted = -1105,
    kGridSelectionChanged = -1107,
    kGridItemExpanding = -1108, // non-zero answer cancels
    kGridSplitterDrag = -1109,  // non-zero answer cancels
    kGridEditorOpening = -1110, // non-zero answer cancels
};

class OptionItem;

struct OptionGridNotify {
    NMHDR header;
    OptionItem* item; // null for "no item"
};

class OptionGrid : public Window {
public:
    static constexpr UINT kRowsId = 30000;
    static constexpr UINT kDescriptionId = 0xFFFF;

    OptionGrid();
    ~OptionGrid() override;

    bool create(DWORD style, const RECT& rect, HWND parent, UINT id, DWORD gridStyle);
    void setOwner(HWND owner, bool notify);

    // Appends the item as the last child of parent (the root when null); the
    // grid takes ownership. Returns the item.
    OptionItem* insertItem(std::unique_ptr<OptionItem> item, OptionItem* parent = nullptr);
    template <class Item> Item* insert(std::unique_ptr<Item> item, OptionItem* parent = nullptr) {
        Item* raw = item.get();
        insertItem(std::move(item), parent);
        return raw;
    }
    void deleteItem(OptionItem* item);
    void deleteAll();
    void expandAll();
    void setLabelWidth(int width);
    int labelWidth() const { return labelWidth_; }
    // A size given in pixels at 96 dpi, at the display's DPI.
    int px(int pixels) const { return scaleForDpi(pixels, dpi_); }
    // The rows' height: the 96-dpi height scaled, and never less than the
    // grid's font needs.
    int rowHeight() const { return rowHeight_; }
    void select(OptionItem* item);
    OptionItem* selection() const { return selected_; }
    OptionItem* root() { return &root_; }
    int scrollOffset() const { return scroll_; }
    HWND rows() const;
    HFONT normalFont() const;
    HFONT boldFont() const;
    DWORD gridStyle() const { return gridStyle_; }

    // The system's fonts or colours changed: every grid makes its fonts
    // anew, its editors take them, its rows are measured again.
    void systemChanged();

    // Sends a notification to the owner (with style flag 2); its answer.
    LRESULT notify(int code, OptionItem* item);
    // Lays out every item's editor (after the splitter or the scroll moved).
    void layoutItems();
    void invalidate();

    // What a point of the rows window hits.
    enum class Hit { Nothing, Label, Value, Splitter, ExpandBox };
    Hit hitTest(POINT p, OptionItem** item);

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    class Rows;
    class Description;
    friend class Rows;
    friend class Description;
    friend class OptionItem;

    void layoutChildren();
    // The panes' pictures, drawn off screen (see Window::paintClient).
    void paintRows(HDC dc, const RECT& client);
    void paintDescription(HDC dc, const RECT& client);
    void visibleItems(std::vector<OptionItem*>& out) const;
    void updateScrollRange();
    void setScroll(int offset);
    void ensureVisible(OptionItem* item);
    void changeSelection(OptionItem* item);
    bool toggleExpand(OptionItem* item);
    void activateSelected();
    int rowTop(const OptionItem* item) const;
    // The expand box of a row whose top is at `top`, and where its label starts.
    RECT expandBox(const OptionItem* item, int top) const;
    int labelLeft(const OptionItem* item) const;
    int rowsClientWidth() const;
    int rowsClientHeight() const;

    void onLButtonDown(POINT p);
    void onLButtonUp(POINT p);
    void onMouseMove(POINT p);
    void onDoubleClick(POINT p);
    bool onKey(UINT key);
    void onVScroll(int code);
    void onWheel(int delta);
    bool onSetCursor();

    static void createFonts();
    // The DPI and the sizes that follow from it and from the fonts.
    void measure();
    static void releaseFonts();

    OptionItem root_;
    std::unique_ptr<Rows> rows_;
    std::unique_ptr<Description> description_;
    std::vector<std::unique_ptr<OptionItem>> owned_;
    DWORD gridStyle_ = 0;
    HWND owner_ = nullptr;
    UINT id_ = 0;
    int dpi_ = 96;
    int rowHeight_ = 21;
    int descriptionHeight_ = 50;
    int labelWidth_ = 150;
    int scroll_ = 0;
    int nextNumber_ = 1;
    OptionItem* selected_ = nullptr;
    bool dragging_ = false;
    int dragX_ = 0;
    HCURSOR splitCursor_ = nullptr;
    HCURSOR handCursor_ = nullptr;
    HMODULE helpModule_ = nullptr;
};
