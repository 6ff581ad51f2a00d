#pragma once
// The option grid's editor windows of their own: the delay's two lists and the
// colour button that opens the colour popup. The other kinds are edited in
// plain drop-down lists.
#include "framework/window.h"

#include <windows.h>

class ColorItem;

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
