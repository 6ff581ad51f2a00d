#pragma once
// The rows of the option grid: OptionItem and its kinds. A category row has no
// value; an option row shows its value and brings its own editor window,
// created hidden as a child of the rows window with the item's number as its
// control ID: a drop-down list, a delay (number and unit), a font face, a
// colour.
#include "engine/dialog/font_combo_box.h"
#include "engine/dialog/option_editors.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class OptionGrid;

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
