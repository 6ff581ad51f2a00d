/*
 * Implements two editor windows for the option grid. ColorButton paints its item's value and, on a
 * click or key, hides itself and opens a ColorPopup addressed to its own window. It then follows
 * the popup through three messages: selection previews, a choice, and a cancel. Each of these
 * updates the ColorItem it edits, and the choice and the cancel end with a commit and focus back
 * to the grid's rows. DelayEditor lays two drop-down lists side by side and reports a list's focus
 * loss to its own parent as its own.
 */
#include "engine/dialog/option_editors.h"

#include "engine/dialog/color_popup.h"
#include "engine/dialog/option_grid.h"
#include "engine/dialog/option_grid_parts.h"

using namespace option_grid_parts;

// -------------------------------------------------------------- ColorButton

bool ColorButton::create(HWND parent, UINT id, const RECT& rect, HFONT font) {
    // The font is kept only for WM_GETFONT to report. Painting goes through the item's paintValue.
    CreateParams params;
    params.className = registerClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    font_ = font;
    return Window::create(params);
}

void ColorButton::openPopup(POINT at) {
    // Set before the popup exists, because the popup taking the keyboard sends this window
    // WM_KILLFOCUS, and that must not commit yet.
    popupOpen_ = true;
    ::ShowWindow(hwnd(), SW_HIDE);
    ColorPopup* popup = ColorPopup::open(at, item_.colour_, item_.automatic_, hwnd(), "Automatic",
                                         "More Colors...");
    popup_ = popup ? popup->hwnd() : nullptr;
    // No popup means no end messages will come, so the editing is committed right away and the
    // button stays hidden.
    if (!popup) {
        popupOpen_ = false;
        item_.commit();
    }
    if (item_.grid())
        item_.grid()->invalidate();
}

void ColorButton::popupEnded() {
    popupOpen_ = false;
    // This runs after setColour on a choice, so the committed value is the chosen one.
    item_.commit();
    // The popup had the keyboard; give it back to the rows while it is ours
    // to give (not when another window took the activation).
    if (item_.grid() && popup_ && ::GetActiveWindow() == popup_)
        ::SetFocus(item_.grid()->rows());
    popup_ = nullptr;
    if (item_.grid())
        item_.grid()->invalidate();
}

LRESULT ColorButton::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    // Returning 1 skips the erase; WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        const OptionGrid* g = item_.grid();
        // The value is drawn grey for a read-only item or a disabled grid.
        const bool grey = item_.readOnly() || (g && !::IsWindowEnabled(g->hwnd()));
        fillRect(dc, client, ::GetSysColor(COLOR_WINDOW));
        if (g)
            item_.paintValue(dc, client, ::GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wp);
        // A nonzero lParam is the redraw flag of WM_SETFONT.
        if (lp)
            ::InvalidateRect(hwnd(), nullptr, TRUE);
        return 0;
    case WM_GETDLGCODE: {
        // Enter opens the popup instead of pressing the dialog's OK.
        const auto* m = reinterpret_cast<const MSG*>(lp);
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Only the Enter key-down asks for the message; other keys keep their dialog handling
        // apart from arrows and characters.
        if (m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_LBUTTONUP: {
        POINT at{};
        ::GetCursorPos(&at);
        // The popup opens at the pointer's screen position at release.
        openPopup(at);
        return 0;
    }
    case WM_KEYDOWN:
        // GetKeyState is negative while the key is held, so Alt+Down counts only while Alt is
        // down.
        if (wp == VK_RETURN || wp == VK_SPACE || wp == VK_F4 ||
            (wp == VK_DOWN && ::GetKeyState(VK_MENU) < 0)) {
            RECT r{};
            ::GetWindowRect(hwnd(), &r);
            // GetWindowRect gives screen coordinates, so the popup opens under the button's
            // bottom-left corner.
            openPopup(POINT{r.left, r.bottom});
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // A hidden button has nothing to offer the keyboard: a dialog that
        // gets the activation back hands the focus on to the rows.
        if (!::IsWindowVisible(hwnd()) && item_.grid())
            ::SetFocus(item_.grid()->rows());
        return 0;
    case WM_KILLFOCUS:
        // The popup taking the keyboard is part of the editing.
        if (!popupOpen_)
            item_.commit();
        return 0;
    case WM_COLOR_SELCHANGE:
        // With kTrackColours the item previews each colour the pointer or keys reach. The button
        // is hidden again and the grid repainted in either case.
        if (item_.displayStyle_ & ColorItem::kTrackColours)
            item_.setColour(static_cast<COLORREF>(wp));
        ::ShowWindow(hwnd(), SW_HIDE);
        if (item_.grid())
            item_.grid()->invalidate();
        return 0;
    case WM_COLOR_CHOSEN:
        item_.setColour(static_cast<COLORREF>(wp));
        popupEnded();
        return 0;
    case WM_COLOR_CANCELLED:
        // With tracking, previews have already changed the item, so it takes the colour the cancel
        // carries before the commit.
        if (item_.displayStyle_ & ColorItem::kTrackColours)
            item_.setColour(static_cast<COLORREF>(wp));
        popupEnded();
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

// -------------------------------------------------------------- DelayEditor

bool DelayEditor::create(HWND parent, UINT id, const RECT& rect, HFONT font, int droppedHeight) {
    // Added to each list's height, because a drop-down combo box's window height includes its
    // dropped list.
    droppedHeight_ = droppedHeight;
    CreateParams params;
    params.className = registerClass(0, ::LoadCursorA(nullptr, IDC_ARROW));
    params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    if (!Window::create(params))
        return false;
    // Child ids are 1 and 2. The lists take the editor's font without redrawing.
    for (int i = 0; i < 2; ++i) {
        HWND list = ::CreateWindowExA(
            0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 10, 10,
            hwnd(), reinterpret_cast<HMENU>(INT_PTR{i + 1}), ::GetModuleHandleA(nullptr), nullptr);
        ::SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        (i == 0 ? first_ : second_) = list;
    }
    place(params.width, params.height);
    // Succeeds only when both lists were made.
    return first_ && second_;
}

void DelayEditor::place(int width, int height) {
    // The second list takes the odd pixel: a width of 101 gives lists of 50 and 51.
    const int half = width / 2;
    if (first_)
        ::MoveWindow(first_, 0, 0, half, height + droppedHeight_, TRUE);
    if (second_)
        ::MoveWindow(second_, half, 0, width - half, height + droppedHeight_, TRUE);
}

LRESULT DelayEditor::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        place(LOWORD(lp), HIWORD(lp));
        return 0;
    // The focus goes on to the first list.
    case WM_SETFOCUS:
        if (first_)
            ::SetFocus(first_);
        return 0;
    case WM_COMMAND:
        // A list losing the focus is the editor losing it.
        if (HIWORD(wp) == CBN_KILLFOCUS) {
            // The parent sees CBN_KILLFOCUS with the editor's own id and window, as if the editor
            // were a single combo box. Every other WM_COMMAND stops here.
            HWND parent = ::GetParent(hwnd());
            ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd()), CBN_KILLFOCUS),
                           reinterpret_cast<LPARAM>(hwnd()));
        }
        return 0;
    default:
        return defaultProc(msg, wp, lp);
    }
}
