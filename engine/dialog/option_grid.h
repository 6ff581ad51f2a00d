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
// control ID.
#include "engine/dialog/color_choices.h"
#include "engine/dialog/font_combo_box.h"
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

class OptionItem {
public:
    explicit OptionItem(std::string label = {}, std::string description = {});
    virtual ~OptionItem();
    OptionItem(const OptionItem&) = delete;
    OptionItem& operator=(const OptionItem&) = delete;

    const std::string& label() const { return label_; }
    const std::string& description() const { return description_; }
    void setLabel(std::string label);
    void setDescription(std::string description) { description_ = std::move(description); }
    void setReadOnly(bool readOnly);
    bool readOnly() const { return readOnly_; }

    OptionItem* parent() const { return parent_; }
    OptionItem* firstChild() const { return firstChild_; }
    OptionItem* nextSibling() const { return next_; }
    OptionGrid* grid() const { return grid_; }
    int number() const { return number_; }
    int height() const { return height_; }
    bool expanded() const { return expanded_; }
    bool isSelected() const { return selected_; }
    bool editing() const { return editing_; }
    // Depth below the root: 1 for categories, 2 for their options.
    int level() const;
    bool hasChildren() const { return firstChild_ != nullptr; }

    // The value cell and the expand box as last painted (rows-window pixels).
    const RECT& valueRect() const { return valueRect_; }
    const RECT& expandRect() const { return expandRect_; }
    int labelTextRight() const { return labelTextRight_; }

    // Kind behaviour; a kind without an editor leaves these empty.
    virtual void drawValue(HDC, const RECT&) {}
    virtual void activate() {}
    virtual void layout() {}
    virtual void moveEditor() {}
    virtual void commitEditor() {}
    virtual void destroyEditor() {}
    virtual void deselected() {}
    virtual void selected() {}
    virtual void expandChanged(bool) {}

    // The value cell is left to the editor while this holds.
    virtual bool editorShown() const { return editing_; }

    // A WM_COMMAND from the item's editor (its control ID is the number).
    virtual void editorCommand(int /*notifyCode*/, HWND /*control*/) {}

    // The item's value changed or its editor closed: the first commit after
    // an activation hides the editor, tells the owner and repaints.
    void commit();
    // True when the window taking the focus lies inside the grid.
    bool focusStaysInGrid(HWND newFocus) const;

protected:
    // The editor's cell in rows-window pixels.
    RECT editorRect() const;
    // Marks the item edited and not yet committed.
    void beginEdit();

private:
    friend class OptionGrid;
    std::string label_;
    std::string description_;
    OptionItem* parent_ = nullptr;
    OptionItem* firstChild_ = nullptr;
    OptionItem* next_ = nullptr;
    OptionGrid* grid_ = nullptr;
    int number_ = 0;
    int height_ = 21;
    RECT valueRect_{};
    RECT expandRect_{};
    int labelTextRight_ = 0;
    bool expanded_ = false;
    bool selected_ = false;
    bool readOnly_ = false;
    bool editing_ = false;
    bool committed_ = true;
};

// A category row: bold, shaded, no value.
class CategoryItem : public OptionItem {
public:
    using OptionItem::OptionItem;
};

// An option edited by a window of its own (the editor), hidden until edited.
class EditorItem : public OptionItem {
public:
    using OptionItem::OptionItem;
    ~EditorItem() override;
    HWND editor() const { return editor_; }

    // Shows the editor over the value cell and gives it the focus.
    void activate() override;
    void layout() override;
    void moveEditor() override;
    void commitEditor() override;
    void destroyEditor() override;
    void deselected() override;

protected:
    // Extra pixels below the cell while the editor is shown (drop-down lists).
    virtual int droppedExtra() const { return 0; }
    void showEditor();
    HWND editor_ = nullptr;
};

// A drop-down list of choices.
class ListItem : public EditorItem {
public:
    using EditorItem::EditorItem;
    // Creates the hidden list; false when the item is not in a grid or the
    // list exists. The caller adds the choices and selects the current one.
    bool createEditor(DWORD extraStyle = 0);
    void addChoice(const std::string& text);
    // Selects the choice at a position; -1 or a position outside the list
    // leaves none selected.
    void selectIndex(int index);
    // Selects the first choice that begins with the text, ignoring case.
    void selectPrefix(const std::string& text);
    int selectedIndex() const;
    std::string selectedText() const;

    void drawValue(HDC dc, const RECT& cell) override;
    void editorCommand(int notifyCode, HWND control) override;

protected:
    int droppedExtra() const override;
};

// Two lists side by side (a number and a unit) in one editor window.
class DelayEditor : public Window {
public:
    // droppedHeight: how far each list drops below the editor.
    bool create(HWND parent, UINT id, const RECT& rect, HFONT font, int droppedHeight);
    HWND list(int which) const { return which == 0 ? first_ : second_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void place(int width, int height);
    HWND first_ = nullptr;
    HWND second_ = nullptr;
    int droppedHeight_ = 0;
};

// A delay: a number list and a unit list.
class DelayItem : public EditorItem {
public:
    using EditorItem::EditorItem;
    ~DelayItem() override;
    bool createEditor(const std::vector<std::string>& numbers,
                      const std::vector<std::string>& units);
    void selectNumber(const std::string& text); // prefix search
    void selectUnit(int index);
    std::string numberText() const;
    int unitIndex() const;
    std::string unitText() const;

    void drawValue(HDC dc, const RECT& cell) override;
    void destroyEditor() override;
    void editorCommand(int notifyCode, HWND control) override;

private:
    std::unique_ptr<DelayEditor> delay_;
};

// A font face chosen from the installed fonts.
class FontItem : public EditorItem {
public:
    using EditorItem::EditorItem;
    // Creates the hidden font list and fills it; false when the item is not
    // in a grid or the list exists. A cell narrower than 200 pixels drops a
    // list 200 pixels wide.
    bool createEditor(DWORD extraStyle = 0);
    // Selects the first face that begins with the text, ignoring case.
    void selectFace(const std::string& face);
    std::string faceText() const;
    CFontComboBox& fonts() { return fonts_; }

    void drawValue(HDC dc, const RECT& cell) override;
    void editorCommand(int notifyCode, HWND control) override;

protected:
    int droppedExtra() const override;

private:
    CFontComboBox fonts_;
};

class ColorItem;

// The window a colour option is edited in: it shows the value like the cell
// does and opens the colour popup when clicked (or on Enter, Space or F4).
class ColorButton : public Window {
public:
    explicit ColorButton(ColorItem& item) : item_(item) {}
    bool create(HWND parent, UINT id, const RECT& rect, HFONT font);
    bool popupOpen() const { return popupOpen_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void openPopup(POINT at);
    // The popup ended: the focus goes back to the rows.
    void popupEnded();
    ColorItem& item_;
    HWND popup_ = nullptr;
    HFONT font_ = nullptr;
    bool popupOpen_ = false;
};

// A colour: a swatch and "RGB (r, g, b)", chosen in the colour popup.
class ColorItem : public EditorItem {
public:
    // Display style: every colour the mouse passes over in the popup becomes
    // the value at once.
    static constexpr DWORD kTrackColours = 1024;

    using EditorItem::EditorItem;
    ~ColorItem() override;
    // Creates the hidden colour button; false when the item is not in a grid
    // or the button exists.
    bool createEditor(DWORD displayStyle, COLORREF colour, COLORREF automatic);
    COLORREF colour() const { return colour_; }
    COLORREF automaticColour() const { return automatic_; }
    DWORD displayStyle() const { return displayStyle_; }
    void setColour(COLORREF colour);

    // A colour value in a cell: the swatch, then the components.
    void paintValue(HDC dc, const RECT& cell, COLORREF text) const;

    void drawValue(HDC dc, const RECT& cell) override;
    void destroyEditor() override;
    bool editorShown() const override;

private:
    friend class ColorButton;
    std::unique_ptr<ColorButton> button_;
    DWORD displayStyle_ = 0;
    COLORREF colour_ = 0;
    COLORREF automatic_ = 0;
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
    // Rows.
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
