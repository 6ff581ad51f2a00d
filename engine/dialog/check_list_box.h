#pragma once
// CheckListBox: a list box whose items each carry a check box. The list is a
// LISTBOX from a dialog template with fixed-height owner drawing and strings
// (it may be sorted and multi-column); this object subclasses it for the mouse
// and keyboard and draws its items when the parent hands it WM_DRAWITEM.
//
// Each item keeps a check state and a tag of the caller's (for example the
// position of the record the item stands for), so a sorted list still leads
// back to its records. A click on an item's box toggles it, a double click on
// its name toggles it, and Space toggles the item with the focus; a double
// click on the box counts as two clicks, as on a check box button.
#include "framework/window.h"

#include <cstdint>

class CheckListBox : public Window {
public:
    // Takes over a list created from a template; sets the item height from
    // the list's font. False when the list cannot be subclassed.
    bool attach(HWND list);

    // Adds an item; the list's position of it (sorted lists sort it in), or -1.
    int addItem(const char* text, uint32_t tag, bool checked);
    int count() const;
    bool checked(int index) const;
    uint32_t tag(int index) const;
    void setChecked(int index, bool on);
    void setAllChecked(bool on);
    // Flips an item's check state.
    void toggle(int index);

    // Columns of half the list's client width: two side by side.
    void useTwoColumns();

    // The item's check box in the list's client coordinates.
    RECT boxRect(const RECT& itemRect) const;
    void drawItem(const DRAWITEMSTRUCT& di) const;

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The item under a point and whether the point lies on its box; -1 when
    // the point is below the items or between the columns' ends.
    int itemAt(POINT p, bool& onBox) const;
    void redrawItem(int index) const;

    int boxSize_ = 13;
};
