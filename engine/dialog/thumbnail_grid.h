#pragma once
// ThumbnailGrid: the Wallpaper page's grid of small pictures, one cell per
// content item, laid out row by row and scrolled vertically by whole rows.
// Each cell is drawn as a raised frame around a sunken picture with a label
// strip ("<cell number>" or "<cell number>:<name>"); cells beyond the last
// item are painted flat. A click selects a cell; there is no keyboard
// navigation.
//
// A cell keeps only its label and item number until it is painted: its
// thumbnail is read (from the bytes given to addItem, or else from the
// grid's thumbnail source) and decoded when the cell first comes into view,
// and the decoded pictures of the cells painted last are kept, a few screens'
// worth, so that a store of thousands of items neither decodes them all at
// once nor holds them all. On a 256-colour display a picture is reduced to the
// system halftone palette once, when it is decoded. A thumbnail that does not
// decode is remembered and not read again.
#include "framework/window.h"
#include "imaging/image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class ThumbnailItem {
public:
    virtual ~ThumbnailItem() = default;
    // Draws the cell of w x h at (x, y); cellNumber counts from 1.
    virtual void draw(HDC dc, int x, int y, int w, int h, bool selected, bool focused,
                      bool showNames, int cellNumber) const;

    std::unique_ptr<Image> picture; // held only while the cell is among those painted last
    bool decoded = false;           // picture holds the decoded thumbnail
    bool unreadable = false;        // the thumbnail did not read or decode; it is not tried again
    std::vector<uint8_t> data; // the thumbnail as given to addItem; empty: read from the source
    bool empty = false;        // the grid's item for cells that hold no item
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
    // Screens of cells whose decoded pictures are kept for scrolling back.
    static constexpr int kScreensHeld = 3;

    ThumbnailGrid();
    ~ThumbnailGrid() override;

    // Before create: the cell size (and the empty item's) and the labels.
    void setLargeCells(bool large);
    void setShowNames(bool show) { showNames_ = show; }
    // A child with WS_EX_STATICEDGE and the given styles plus a vertical
    // scroll bar.
    bool create(HWND parent, const RECT& rect, UINT id, DWORD style);

    // Reads the thumbnail of an item number into `data`; false when it cannot.
    using ThumbnailSource = std::function<bool(int itemNumber, std::vector<uint8_t>& data)>;
    // Where the cells added without data read their thumbnails when painted.
    void setThumbnailSource(ThumbnailSource source) { source_ = std::move(source); }

    // Appends a cell whose thumbnail is a copy of `data`, decoded when the
    // cell is painted; a picture that does not decode still gives a cell.
    // False only when the cell cannot be made.
    bool addItem(const uint8_t* data, size_t length, const std::string& name, int itemNumber,
                 bool large);
    // Appends a cell whose thumbnail comes from the thumbnail source when the
    // cell is painted.
    bool addItem(const std::string& name, int itemNumber, bool large);
    // Recomputes columns and rows and the scroll bar; call after adding.
    void updateLayout();
    int itemCount() const { return static_cast<int>(items_.size()); }
    // The item number of the selected cell; -1 when there are no items.
    int selectedItemNumber() const;
    // One row per wheel turn; false (nothing done) while Shift or Ctrl is held.
    bool wheel(UINT keys, int delta);
    // The decoded pictures held now, and how many may be held at most (a few
    // screens of cells, from the layout).
    int heldPictureCount() const { return static_cast<int>(held_.size()); }
    int heldPictureLimit() const { return heldLimit_; }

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
    // Makes the item's picture ready for drawing: decoded, or known to be
    // unreadable. Past the limit the least recently painted picture is let go.
    void prepare(int index);
    void decode(ThumbnailItem& item, const std::vector<uint8_t>& data) const;
    // Lets go of the least recently painted pictures until at most `count` are held.
    void release(int count);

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
    ThumbnailSource source_;
    // Indexes of the items whose pictures are held, least recently painted first.
    std::vector<int> held_;
    int heldLimit_ = 1;
};
