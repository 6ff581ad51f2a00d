/*
 * Runs the colour popup window. ColorPopup::open ends any popup already open, builds a new one on
 * the heap and creates its window, and the window then owns the object until onFinalDestroy
 * deletes it. create measures the texts, asks layoutPopup for the boxes, places the window with
 * fitPopup, adds one tooltip per colour and takes the focus and the mouse capture. From then on,
 * mouse moves and arrow keys change the hovered box through hover, while a click, Return, Space,
 * Escape or a loss of activation goes through end. The owner gets WM_COLOR_SELCHANGE for each
 * change and WM_COLOR_CHOSEN or WM_COLOR_CANCELLED for the outcome, with the colour in wParam.
 */
#include "engine/dialog/color_popup.h"

#include <commctrl.h>
#include <commdlg.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

namespace {

// The one open popup.
ColorPopup* gOpenPopup = nullptr;

// The colours the user mixed in the system colour dialog, kept for the run.
COLORREF gCustomColours[16] = {};

RECT toRect(const PopupRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

// An opaque text output with no characters paints the rectangle in the background colour without
// making a brush; it leaves that background colour set on the DC.
void fill(HDC dc, const RECT& r, COLORREF colour) {
    ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// A brush is made and deleted on every call.
void frame(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// The system's halftone: button-highlight dots on the button face.
void fillHalftone(HDC dc, const RECT& r) {
    const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, pattern);
    HBRUSH brush = ::CreatePatternBrush(bits);
    // A monochrome pattern brush paints with the DC's text and background colours, so both are set
    // for the fill and restored afterwards.
    const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    const COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    ::FillRect(dc, &r, brush);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    ::DeleteObject(brush);
    ::DeleteObject(bits);
}

// A colour square: the colour inside a button-shadow outline.
void swatch(HDC dc, RECT r, COLORREF colour) {
    // PALETTERGB matches against the realized logical palette on a palette display, and that
    // palette holds the 40 table colours.
    HBRUSH brush =
        ::CreateSolidBrush(PALETTERGB(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
    frame(dc, r, ::GetSysColor(COLOR_BTNSHADOW));
}

HFONT messageFont() {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    // When both calls fail the result is null, and the popup then draws with the DC's default
    // font.
    if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Systems before Vista know the structure without its last field.
        metrics.cbSize = sizeof metrics - sizeof(int);
        if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
            return nullptr;
    }
    return ::CreateFontIndirectA(&metrics.lfMessageFont);
}

} // namespace

ColorPopup::ColorPopup(COLORREF initial, COLORREF automatic, HWND owner, std::string automaticText,
                       std::string customText)
    : initial_(initial), automatic_(automatic), result_(initial), owner_(owner),
      automaticText_(std::move(automaticText)), customText_(std::move(customText)) {}

ColorPopup::~ColorPopup() {
    // Frees the font and palette that create made; either may be null.
    if (font_)
        ::DeleteObject(font_);
    if (palette_)
        ::DeleteObject(palette_);
}

ColorPopup* ColorPopup::open(POINT at, COLORREF initial, COLORREF automatic, HWND owner,
                             const std::string& automaticText, const std::string& customText) {
    // Only one popup is open at a time. Opening a new one cancels the old one, which tells its own
    // owner and destroys itself before the new one exists.
    if (gOpenPopup)
        gOpenPopup->end(false);
    auto* popup = new ColorPopup(initial, automatic, owner, automaticText, customText);
    // After a failed create, a window that exists is destroyed, which deletes the object through
    // onFinalDestroy; without a window the object is deleted here. Either way the caller gets
    // null.
    if (!popup->create(at)) {
        if (popup->hwnd())
            popup->destroy(); // deletes it
        else
            delete popup;
        return nullptr;
    }
    // The caller does not delete the returned popup; it lives until its window is destroyed.
    return popup;
}

void ColorPopup::onFinalDestroy() {
    // The global is cleared only while it still points here, so a popup that has been replaced
    // leaves its successor's entry alone.
    if (gOpenPopup == this)
        gOpenPopup = nullptr;
    // Nothing may use this object after the delete.
    delete this;
}

bool ColorPopup::create(POINT at) {
    HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    font_ = messageFont();

    // A logical palette of the 40 colours, for palette displays.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + kColourCount * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = kColourCount;
    for (int i = 0; i < kColourCount; ++i) {
        const uint32_t c = namedColours()[static_cast<size_t>(i)].colour;
        logical->palPalEntry[i] = PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0};
    }
    // On failure the handle is null, and paint then skips the palette.
    palette_ = ::CreatePalette(logical);

    CreateParams params;
    params.className = registerClass(0, ::LoadCursorA(nullptr, IDC_ARROW),
                                     reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    params.style = WS_POPUP;
    params.x = at.x;
    params.y = at.y;
    // A placeholder size: the window must exist before measure can get its DC, and the real size
    // and position are set below.
    params.width = params.height = 100;
    params.parent = owner_;
    if (!Window::create(params))
        return false;
    gOpenPopup = this;

    measure();
    RECT ownerRect{};
    ::GetWindowRect(owner_, &ownerRect);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // The whole primary screen is the fallback area when the monitor's work area cannot be read.
    PopupRect area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (::GetMonitorInfoA(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor))
        area = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
                monitor.rcWork.bottom};
    int x = at.x, y = at.y;
    // The owner's height is passed so that a popup with no room below can be moved above its
    // owner.
    fitPopup(x, y, layout_.width, layout_.height, ownerRect.bottom - ownerRect.top, area);
    // Tooltips come after measure, because each tool's rectangle is a cell of the finished layout.
    createTooltips();
    initialBox_ = initialBox(initial_, automatic_, layout_.hasAutomatic, layout_.hasCustom);
    ::SetWindowPos(hwnd(), HWND_TOP, x, y, layout_.width, layout_.height,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The keys come to the popup while it is open.
    ::SetFocus(hwnd());
    ::SetCapture(hwnd());
    return true;
}

void ColorPopup::measure() {
    int textWidth = 0, textHeight = 0;
    HDC dc = ::GetDC(hwnd());
    HGDIOBJ old = font_ ? ::SelectObject(dc, font_) : nullptr;
    // Only non-empty texts are measured, so a box that does not exist adds no width or height.
    for (const std::string* text : {&automaticText_, &customText_}) {
        if (text->empty())
            continue;
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text->c_str(), static_cast<int>(text->size()), &size);
        textWidth = std::max(textWidth, static_cast<int>(size.cx));
        textHeight = std::max(textHeight, static_cast<int>(size.cy));
    }
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(hwnd(), dc);
    // A text box exists exactly when its text is non-empty.
    layout_ = layoutPopup(scaled(kBox), scaled(kMargin), !automaticText_.empty(),
                          !customText_.empty(), textWidth, textHeight);
}

void ColorPopup::createTooltips() {
    // The tooltip window is owned by the popup, so it is destroyed with it.
    tooltips_ = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  hwnd(), nullptr, ::GetModuleHandleA(nullptr), nullptr);
    if (!tooltips_)
        return;
    for (int i = 0; i < kColourCount; ++i) {
        std::string name(namedColours()[static_cast<size_t>(i)].name);
        TOOLINFOA tool{};
        // The oldest structure every version of the control knows.
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.hwnd = hwnd();
        // Each colour cell is one tool, with the colour index plus one as its id and the cell as
        // its rectangle.
        tool.uId = static_cast<UINT_PTR>(i + 1);
        tool.rect = toRect(layout_.cell(i));
        tool.lpszText = name.data();
        ::SendMessageA(tooltips_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ::SendMessageA(tooltips_, TTM_ACTIVATE, TRUE, 0);
}

COLORREF ColorPopup::boxColour(int box) const {
    if (box >= 0 && box < kColourCount)
        return namedColours()[static_cast<size_t>(box)].colour;
    if (box == kAutomaticBox)
        return automatic_;
    // The custom box and kNoBox both report the colour the popup opened on.
    return initial_;
}

PopupRect ColorPopup::boxRect(int box) const {
    if (box == kAutomaticBox)
        return layout_.automatic;
    if (box == kCustomBox)
        return layout_.custom;
    return layout_.cell(box);
}

void ColorPopup::invalidateBox(int box) {
    if (box == kNoBox)
        return;
    RECT r = toRect(boxRect(box));
    ::InvalidateRect(hwnd(), &r, FALSE);
}

void ColorPopup::hover(int box) {
    // Moving onto no box keeps the last hovered box, so leaving the grid does not lose the choice.
    if (box == kNoBox || box == hovered_)
        return;
    invalidateBox(hovered_);
    hovered_ = box;
    invalidateBox(hovered_);
    // Hovering the custom box leaves result_ unchanged, because its colour comes only from the
    // system dialog in end. The owner is still told, and for the custom box it receives the
    // initial colour.
    if (box != kCustomBox)
        result_ = boxColour(box);
    ::SendMessageA(owner_, WM_COLOR_SELCHANGE, boxColour(box), 0);
}

void ColorPopup::end(bool chosen) {
    // ending_ blocks re-entry: releasing the capture, the system dialog's activation and destroy
    // all send messages whose handlers could otherwise call end again.
    if (ending_)
        return;
    ending_ = true;
    ::ReleaseCapture();
    // Choosing the custom box opens the system colour dialog on the initial colour. Its custom
    // colours persist across popups for the whole run.
    if (chosen && hovered_ == kCustomBox) {
        CHOOSECOLORA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = hwnd();
        dialog.rgbResult = initial_;
        dialog.lpCustColors = gCustomColours;
        dialog.Flags = CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT;
        // While the flag is set, the activation, focus and capture handlers neither end the popup
        // nor touch the capture.
        inSystemDialog_ = true;
        chosen = ::ChooseColorA(&dialog) != FALSE;
        inSystemDialog_ = false;
        if (chosen)
            result_ = dialog.rgbResult;
    }
    // Every cancellation, a cancelled system dialog included, reports the colour the popup opened
    // with.
    if (!chosen)
        result_ = initial_;
    ::SendMessageA(owner_, chosen ? WM_COLOR_CHOSEN : WM_COLOR_CANCELLED, result_, 0);
    // destroy deletes this object, so nothing follows it.
    destroy();
}

LRESULT ColorPopup::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // Mouse messages are relayed to the tooltip control so it can see the pointer over the popup's
    // cells.
    if (tooltips_ && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG relay{hwnd(), msg, wp, lp, static_cast<DWORD>(::GetMessageTime()), {}};
        ::SendMessageA(tooltips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relay));
    }
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        paint(dc);
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!ending_)
            hover(layout_.boxAt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        return 0;
    case WM_LBUTTONUP: {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // The box under the button counts, whether or not a mouse move
        // reached the popup first (a tap, or a move merged into the click).
        if (!ending_)
            hover(layout_.boxAt(p.x, p.y));
        ::ClientToScreen(hwnd(), &p);
        RECT r{};
        ::GetWindowRect(hwnd(), &r);
        // The window rectangle is in screen coordinates, hence the conversion. A release inside it
        // chooses; a release outside, which arrives only because of the capture, cancels.
        end(::PtInRect(&r, p) != FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            const PopupKey key = wp == VK_LEFT    ? PopupKey::Left
                                 : wp == VK_RIGHT ? PopupKey::Right
                                 : wp == VK_UP    ? PopupKey::Up
                                                  : PopupKey::Down;
            // With no hovered box, the key lands on the box the popup opened on, when there is
            // one.
            hover(boxAfterKey(hovered_, key, layout_.hasAutomatic, layout_.hasCustom, initialBox_));
            return 0;
        }
        case VK_RETURN:
        case VK_SPACE:
            end(true);
            return 0;
        case VK_ESCAPE:
            end(false);
            return 0;
        default:
            break;
        }
        break;
    case WM_CAPTURECHANGED:
        // Nobody else keeps the mouse while the popup is open.
        if (!ending_ && !inSystemDialog_ && reinterpret_cast<HWND>(lp) != hwnd() &&
            ::GetFocus() == hwnd())
            ::SetCapture(hwnd());
        return 0;
    case WM_KILLFOCUS:
        // Losing the focus gives up the capture so that other windows get the mouse again. The
        // system dialog is exempt because end has already released the capture before opening it.
        if (!inSystemDialog_)
            ::ReleaseCapture();
        return 0;
    case WM_ACTIVATE:
        // Another window taking the activation ends the popup, unless it
        // is the system colour dialog the popup opened.
        if (LOWORD(wp) == WA_INACTIVE && !inSystemDialog_ && !ending_)
            end(false);
        return 0;
    case WM_ACTIVATEAPP:
        // A false wParam means the application is losing activation to another one.
        if (!wp && !inSystemDialog_ && !ending_)
            end(false);
        return 0;
    case WM_QUERYNEWPALETTE:
        ::InvalidateRect(hwnd(), nullptr, FALSE);
        // Returning TRUE reports that the palette was handled; the repaint realizes it again in
        // paint.
        return TRUE;
    case WM_PALETTECHANGED:
        // Another window's palette change repaints the popup so that its colours map again, while
        // the popup's own change is ignored so that it does not repaint itself in a loop.
        if (reinterpret_cast<HWND>(wp) != hwnd())
            ::InvalidateRect(hwnd(), nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

void ColorPopup::paint(HDC dc) {
    HPALETTE oldPalette = nullptr;
    // The palette is selected only on palette-based devices, and paint puts the old one back at
    // the end.
    if (palette_ && (::GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
        oldPalette = ::SelectPalette(dc, palette_, FALSE);
        ::RealizePalette(dc);
    }
    HGDIOBJ oldFont = font_ ? ::SelectObject(dc, font_) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < kColourCount; ++i)
        paintColourBox(dc, i);
    if (layout_.hasAutomatic)
        paintAutomaticBox(dc);
    if (layout_.hasCustom)
        paintCustomBox(dc);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    ::DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
    if (oldFont)
        ::SelectObject(dc, oldFont);
    if (oldPalette)
        ::SelectPalette(dc, oldPalette, FALSE);
}

void ColorPopup::paintColourBox(HDC dc, int index) {
    RECT r = toRect(layout_.cell(index));
    // The box the popup opened on is halftoned unless it is hovered. A hovered box gets a raised
    // inner edge and the opened-on box a sunken outer edge, so a box that is both gets both.
    if (index == initialBox_ && index != hovered_)
        fillHalftone(dc, r);
    else
        fill(dc, r, ::GetSysColor(COLOR_BTNFACE));
    if (index == hovered_)
        ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    if (index == initialBox_)
        ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    // The swatch is shrunk inside the cell by kSwatchInset after passing through scaled.
    const int inset = scaled(kSwatchInset);
    ::InflateRect(&r, -inset, -inset);
    swatch(dc, r, boxColour(index));
}

void ColorPopup::paintAutomaticBox(HDC dc) {
    RECT box = toRect(layout_.automatic);
    fill(dc, box, ::GetSysColor(COLOR_BTNFACE));
    RECT inner = box;
    // Offsets of 1, 2 and 3 pixels, each passed through scaled.
    const int one = scaled(1), two = scaled(2), three = scaled(3);
    ::InflateRect(&inner, -one, -one);
    if (initialBox_ == kAutomaticBox && hovered_ != kAutomaticBox)
        fillHalftone(dc, inner);
    // The shadow outline sits inside the inner rectangle, three units in from the sides and bottom
    // and two from the top.
    RECT outline{inner.left + three, inner.top + two, inner.right - three, inner.bottom - three};
    frame(dc, outline, ::GetSysColor(COLOR_BTNSHADOW));
    if (hovered_ == kAutomaticBox)
        ::DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
    else if (initialBox_ == kAutomaticBox)
        ::DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    ::DrawTextA(dc, automaticText_.c_str(), -1, &box,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const int side = layout_.box;
    // The small swatch starts as a square one cell side wide at the outline's top-left corner,
    // then shrinks by three units on each side.
    RECT square{inner.left + three, inner.top + two, inner.left + three + side,
                inner.top + two + side};
    ::InflateRect(&square, -three, -three);
    swatch(dc, square, automatic_);
}

void ColorPopup::paintCustomBox(HDC dc) {
    RECT box = toRect(layout_.custom);
    // The separator is a two-pixel rule, shadow above highlight, along the custom box's top and
    // inset from both ends by twice the margin.
    const int rule = 2 * layout_.margin;
    RECT shadow{box.left + rule, box.top, box.right - rule, box.top + 1};
    RECT light{box.left + rule, box.top + 1, box.right - rule, box.top + 2};
    fill(dc, shadow, ::GetSysColor(COLOR_BTNSHADOW));
    fill(dc, light, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT below{box.left, box.top + 2, box.right, box.bottom};
    // When the popup opened on a custom colour and the box is not hovered, the area below the rule
    // gets the lighter 3-D colour instead of the halftone that the other boxes use.
    const bool marked = initialBox_ == kCustomBox && hovered_ != kCustomBox;
    fill(dc, below, ::GetSysColor(marked ? COLOR_3DLIGHT : COLOR_BTNFACE));
    if (hovered_ == kCustomBox)
        ::DrawEdge(dc, &below, BDR_RAISEDINNER, BF_RECT);
    ::DrawTextA(dc, customText_.c_str(), -1, &below,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
