#pragma once
// ThumbnailGrid: the Wallpaper page's grid of small pictures, one cell per
// content item, laid out row by row and scrolled vertically by whole rows.
// Each cell is drawn as a raised frame around a sunken picture with a label
// strip ("<cell number>" or "<cell number>:<name>"); cells beyond the last
// item are painted flat. A click selects a cell; there is no keyboard
// navigation. On a 256-colour display the pictures are reduced to the system
// halftone palette once, when they are added.
#include "framework/window.h"
#include "imaging/image.h"

#include <memory>
#include <string>
#include <vector>

class ThumbnailItem {
public:
    virtual ~ThumbnailItem() = default;
    // Draws the cell of w x h at (x, y); cellNumber counts from 1.
    virtual void draw(HDC dc, int x, int y, int w, int h, bool selected, bool focused,
                      bool showNames, int cellNumber) const;

    Image picture;
    bool decoded = false;
    bool empty = false; // the grid's item for cells that hold no item
    std::string name;
    int itemNumber = 0;
    bool large = false;
    bool paletteMode = false;
    HPALETTE palette = nullptr;
};

class ThumbnailGrid : public Window {
public:
    // Layout of the cells, in pixels.
    static constexpr int kMargin = 4, kGap = 6;
    static constexpr int kSmallWidth = 75, kSmallHeight = 66, kLargeWidth = 104, kLargeHeight = 105;

    ThumbnailGrid();
    ~ThumbnailGrid() override;

    // Before create: the cell size (and the empty item's) and the labels.
    void setLargeCells(bool large);
    void setShowNames(bool show) { showNames_ = show; }
    // A child with WS_EX_STATICEDGE and the given styles plus a vertical
    // scroll bar.
    bool create(HWND parent, const RECT& rect, UINT id, DWORD style);

    // Decodes the thumbnail and appends a cell; a picture that does not
    // decode still gives a cell. False only when the cell cannot be made.
    bool addItem(const uint8_t* data, size_t length, const std::string& name, int itemNumber,
                 bool large);
    // Recomputes columns and rows and the scroll bar; call after adding.
    void updateLayout();
    int itemCount() const { return static_cast<int>(items_.size()); }
    // The item number of the selected cell; -1 when there are no items.
    int selectedItemNumber() const;
    // One row per wheel turn; false (nothing done) while Shift or Ctrl is held.
    bool wheel(UINT keys, int delta);

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    int scrollPosition() const;
    int firstIndex() const;
    RECT cellRect(int row, int column) const;
    void paint(HDC dc);
    void eraseBackground(HDC dc);
    void onButtonDown(POINT p);
    void scrollTo(int position);

    std::vector<std::unique_ptr<ThumbnailItem>> items_;
    ThumbnailItem emptyItem_;
    int selection_ = 0;
    bool focused_ = false;
    bool showNames_ = false;
    int cellWidth_ = kSmallWidth;
    int cellHeight_ = kSmallHeight;
    bool paletteMode_ = false;
    HPALETTE palette_ = nullptr;
    HFONT font_ = nullptr;
    int columns_ = 0, visibleRows_ = 0, totalRows_ = 0, pageRows_ = 0;
};
