/*
 * CFlashWnd hosts the animation player control in a black child window. create() makes the window
 * and opens a ControlSite on it; when the control has a window of its own, create() subclasses it
 * so that both windows pass input through routeInput(). Property puts and method calls go through
 * invoke() on the control's IDispatch with fixed dispatch ids. play() starts a poll timer that
 * asks the control whether it still plays, and the timer stops itself once the answer is no.
 * close() stops polling and releases the subclass before the control is closed.
 */
#include "engine/media/flash_wnd_win.h"

#include "engine/media/com_class_win.h"
#include "engine/media/control_site_win.h"
#include "framework/wide_text.h"

#include <oleauto.h>

// The class whose object the site creates and playerAvailable() tests for.
const CLSID kAnimationPlayerClsid = {
    0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Shown at most once per process, whichever movie the mouse moves over.
CursorReveal cursorReveal;

} // namespace

CFlashWnd::~CFlashWnd() {
    close();
}

bool CFlashWnd::playerAvailable() {
    return canCreateInProcess(kAnimationPlayerClsid, IID_IUnknown);
}

bool CFlashWnd::create(HWND parent, const RECT& rect, UINT id, bool clicksInteractive,
                       bool movesInteractive) {
    // A window already made is kept as it is, and the interactive flags are left unchanged.
    if (hwnd() != nullptr)
        return true;
    CreateParams params;
    params.className = registerClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    params.title = "CFlashWnd";
    params.style = WS_CHILD | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    if (!Window::create(params))
        return false;
    site_ = ControlSite::open(kAnimationPlayerClsid, hwnd());
    // Without the control the window goes too, so hwnd() stays null for a later create().
    if (site_ == nullptr) {
        destroy();
        return false;
    }
    clicksInteractive_ = clicksInteractive;
    movesInteractive_ = movesInteractive;
    // A separate player window is subclassed so its mouse and key messages reach routeInput()
    // first.
    if (HWND player = site_->controlWindow(); player != nullptr && player != hwnd())
        movie_.subclass(player);
    return true;
}

void CFlashWnd::close() {
    if (polling_ && hwnd() != nullptr)
        killTimer(kMoviePollTimerId);
    polling_ = false;
    playing_.store(false);
    // The subclass is removed while the player's window still exists, before the control closes.
    if (movie_.hwnd() != nullptr)
        movie_.detach();
    if (site_ != nullptr) {
        site_->close();
        site_->Release();
        site_ = nullptr;
    }
    destroy();
}

bool CFlashWnd::invoke(DISPID id, WORD flags, VARIANT* argument, VARIANT* result) {
    if (site_ == nullptr || site_->dispatch() == nullptr)
        return false;
    // A property put must name its one argument as DISPID_PROPERTYPUT, as IDispatch::Invoke
    // requires.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    if (argument != nullptr) {
        params.rgvarg = argument;
        params.cArgs = 1;
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            params.rgdispidNamedArgs = &named;
            params.cNamedArgs = 1;
        }
    }
    return SUCCEEDED(site_->dispatch()->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                               result, nullptr, nullptr));
}

bool CFlashWnd::putProperty(DISPID id, VARIANT& value) {
    return invoke(id, DISPATCH_PROPERTYPUT, &value, nullptr);
}

bool CFlashWnd::putText(DISPID id, const char* text) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = ::SysAllocString(wideFromAnsi(text).c_str());
    if (value.bstrVal == nullptr)
        return false;
    const bool done = putProperty(id, value);
    ::VariantClear(&value);
    return done;
}

bool CFlashWnd::putBool(DISPID id, bool on) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return putProperty(id, value);
}

bool CFlashWnd::call(DISPID id) {
    return invoke(id, DISPATCH_METHOD, nullptr, nullptr);
}

bool CFlashWnd::setBackgroundColor(long colour) {
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = colour;
    return putProperty(kDispBackgroundColor, value);
}

bool CFlashWnd::setLoop(bool loop) {
    return putBool(kDispLoop, loop);
}

bool CFlashWnd::setMovie(const std::string& path) {
    return putText(kDispMovie, path.c_str());
}

bool CFlashWnd::setMenu(bool menu) {
    return putBool(kDispMenu, menu);
}

bool CFlashWnd::setScale(const char* scale) {
    return putText(kDispScale, scale);
}

bool CFlashWnd::setQuality2(const char* quality) {
    return putText(kDispQuality2, quality);
}

bool CFlashWnd::rewind() {
    return call(kDispRewind);
}

bool CFlashWnd::play() {
    if (!call(kDispPlay))
        return false;
    playing_.store(true);
    if (!polling_ && hwnd() != nullptr)
        polling_ = setTimer(kMoviePollTimerId, kMoviePollPeriodMs) != 0;
    if (!polling_)
        pollPlaying(); // nothing would notice the end otherwise
    return true;
}

bool CFlashWnd::stop() {
    const bool done = call(kDispStop);
    pollPlaying();
    return done;
}

bool CFlashWnd::pollPlaying() {
    VARIANT result;
    ::VariantInit(&result);
    bool playing = false;
    // A failed call, or a result that cannot be turned into VT_BOOL, counts as not playing.
    if (invoke(kDispIsPlaying, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, &result) &&
        SUCCEEDED(::VariantChangeType(&result, &result, 0, VT_BOOL)))
        playing = result.boolVal != VARIANT_FALSE;
    ::VariantClear(&result);
    playing_.store(playing);
    // The timer stops with the first answer that the movie is not playing; the next play() starts
    // it again.
    if (!playing && polling_) {
        killTimer(kMoviePollTimerId);
        polling_ = false;
    }
    return playing;
}

bool CFlashWnd::routeInput(HWND window, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    result = 0;
    HWND parent = ::GetParent(hwnd());
    switch (movieInputAction(msg, clicksInteractive_, movesInteractive_)) {
    case MovieInput::Default:
        return false;
    case MovieInput::RevealCursor: {
        POINT cursor{};
        // GetCursorPos gives screen coordinates, and the process-wide cursorReveal compares them
        // with the first position it saw.
        if (::GetCursorPos(&cursor) && cursorReveal.moved(cursor.x, cursor.y))
            ::ShowCursor(TRUE);
        return false;
    }
    case MovieInput::Swallow:
        return true;
    case MovieInput::MoveToParent:
    case MovieInput::ToParent: {
        // The point is in the parent's client coordinates: this window lies
        // at its origin, the player's window over the whole of this one.
        POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // Mouse coordinates arrive as signed 16-bit values; a message from the player's own window
        // is first mapped into this window's coordinates.
        if (window != hwnd())
            ::MapWindowPoints(window, hwnd(), &point, 1);
        const LPARAM where = MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
        // WM_MOUSEMOVE goes on with wParam 0, dropping its key flags; clicks keep theirs.
        if (parent != nullptr)
            ::PostMessageA(parent, msg, msg == WM_MOUSEMOVE ? 0 : wp, where);
        return true;
    }
    case MovieInput::KeyToParent:
        // WM_SYSKEYDOWN reaches the parent as WM_KEYDOWN, with the same key code.
        if (parent != nullptr)
            ::PostMessageA(parent, WM_KEYDOWN, wp, MAKELPARAM(LOWORD(lp), HIWORD(lp)));
        return true;
    case MovieInput::CommandToParent:
        if (parent != nullptr)
            ::PostMessageA(parent, msg, wp, lp);
        // Returning true keeps the system command from reaching defaultProc here.
        return true;
    }
    return false;
}

LRESULT CFlashWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Input is routed first, so a routed message never reaches the timer, size or destroy handling
    // or defaultProc.
    if (routeInput(hwnd(), msg, wp, lp, result))
        return result;
    switch (msg) {
    case WM_TIMER:
        if (wp == kMoviePollTimerId) {
            pollPlaying();
            return 0;
        }
        break;
    case WM_SIZE:
        if (site_ != nullptr) {
            RECT client{};
            ::GetClientRect(hwnd(), &client);
            // The control follows every resize of this window, over its whole client area.
            site_->resize(client);
        }
        break;
    case WM_DESTROY:
        // The poll timer is killed while the window still exists.
        if (polling_)
            killTimer(kMoviePollTimerId);
        polling_ = false;
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

CFlashWnd::MovieWindow::~MovieWindow() {
    if (hwnd() != nullptr)
        detach();
}

LRESULT CFlashWnd::MovieWindow::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    // Passes its own hwnd, so routeInput() maps the point from the player's window into its
    // owner's.
    if (owner_.routeInput(hwnd(), msg, wp, lp, result))
        return result;
    return defaultProc(msg, wp, lp);
}
