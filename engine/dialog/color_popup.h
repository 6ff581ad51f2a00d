#pragma once
// ColorPopup: the raised window of 40 named colours that a colour button
// opens at the mouse, with an "Automatic" box above the colours and a
// "More Colors..." box below them that opens the system colour dialog. It
// holds the mouse capture and the keyboard while it is open, names each
// colour in a tooltip, and ends on a click (inside: chosen, outside:
// cancelled), on Enter, Space or Escape, or when the application loses the
// activation. It tells the window that opened it what happens with three
// messages (wParam a colour) and destroys itself at the end; one popup is
// open at a time.
#include "engine/dialog/color_choices.h"
#include "framework/window.h"

#include <windows.h>

#include <string>

// Sent (not posted) to the window that opened the popup.
inline constexpr UINT WM_COLOR_SELCHANGE = WM_USER + 1001; // the mouse or keys moved to a box
inline constexpr UINT WM_COLOR_CHOSEN = WM_USER + 1004;    // ended with a choice
inline constexpr UINT WM_COLOR_CANCELLED = WM_USER + 1005; // ended without one

class ColorPopup : public Window {
public:
    // Opens a popup at a screen point, owned by `owner`, which receives the
    // notifications. Empty texts leave their boxes out. Null when the window
    // cannot be made.
    static ColorPopup* open(POINT at, COLORREF initial, COLORREF automatic, HWND owner,
                            const std::string& automaticText, const std::string& customText);

    // The popup's 96-dpi sizes.
    static constexpr int kBox = 18;
    static constexpr int kMargin = 2;
    static constexpr int kSwatchInset = 3;

    const PopupLayout& layout() const { return layout_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void onFinalDestroy() override;

private:
    ColorPopup(COLORREF initial, COLORREF automatic, HWND owner, std::string automaticText,
               std::string customText);
    ~ColorPopup() override;
    bool create(POINT at);
    void measure();
    void createTooltips();
    COLORREF boxColour(int box) const;
    PopupRect boxRect(int box) const;
    void hover(int box);
    void invalidateBox(int box);
    void end(bool chosen);
    void paint(HDC dc);
    void paintColourBox(HDC dc, int index);
    void paintAutomaticBox(HDC dc);
    void paintCustomBox(HDC dc);
    int scaled(int pixels) const { return scaleForDpi(pixels, dpi_); }

    COLORREF initial_;
    COLORREF automatic_;
    COLORREF result_;
    HWND owner_;
    std::string automaticText_;
    std::string customText_;
    int dpi_ = 96;
    PopupLayout layout_;
    int hovered_ = kNoBox;
    int initialBox_ = kNoBox;
    HFONT font_ = nullptr;
    HPALETTE palette_ = nullptr;
    HWND tooltips_ = nullptr;
    bool inSystemDialog_ = false;
    bool ending_ = false;
};
