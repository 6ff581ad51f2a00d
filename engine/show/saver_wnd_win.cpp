/*
 * Maps the Mouse settings to dismissal rules and applies them to the saver window's input. Mouse
 * moves, clicks, keys and deactivation only post WM_CLOSE. WM_CLOSE then decides, through the
 * password services, whether the window really closes. A refused close moves the reference point
 * to the current cursor, so the show goes on until new input arrives.
 */
#include "engine/show/saver_wnd_win.h"

#include "engine/show/password_win.h"

namespace {

// Distances are unsigned and compared with '>', so no distance can exceed this value: movement
// never closes.
constexpr uint32_t kNoMoveIsEnough = 0xFFFFFFFFu;

// Subtracts the smaller value from the larger one, so the result is the unsigned gap along one
// axis. Example: 100 and 350 give 250.
uint32_t axisDistance(LONG a, LONG b) {
    return a > b ? static_cast<uint32_t>(a - b) : static_cast<uint32_t>(b - a);
}

} // namespace

// Thresholds are pixels along either axis. With High, a 1-pixel move is already past 0.
MouseRules mouseRules(const MouseSettings& mouse) {
    switch (mouse.sensitivity) {
    case kSensitivityHigh:
        return {0, true};
    case kSensitivityNormal:
        return {200, true};
    case kSensitivityLow:
        return {400, true};
    case kSensitivityIgnore:
        // "Ignore (allow interactive)": movement never closes; clicks only
        // when they are set to dismiss.
        return {kNoMoveIsEnough, mouse.buttonClicks != kClicksIgnored};
    default:
        // A value of no known choice (a damaged or foreign registry value)
        // must not leave the user without a mouse way out: the window's
        // initial rules.
        return MouseRules{};
    }
}

// The grace period counts from here, not from when the window is created.
SaverWnd::SaverWnd() : startTick_(::GetTickCount()) {}

void SaverWnd::setMouseRules(const MouseRules& rules) {
    moveThreshold_ = rules.moveThreshold;
    dismissOnMouse_ = rules.dismissOnMouse;
}

bool SaverWnd::inputAllowed() const {
    return !preview_ && !passwordVerified() && !passwordDialogActive();
}

void SaverWnd::requestClose() {
    ::PostMessageA(hwnd(), WM_CLOSE, 0, 0);
}

void SaverWnd::onMouseMove() {
    POINT now;
    if (!::GetCursorPos(&now))
        return;
    // With threshold 200 and reference (100,100), a cursor at (350,120) is 250 pixels off along x,
    // so a close is requested. The reference then moves to the cursor.
    if (axisDistance(now.x, reference_.x) > moveThreshold_ ||
        axisDistance(now.y, reference_.y) > moveThreshold_) {
        requestClose();
        reference_ = now;
    }
}

bool SaverWnd::closeAllowed() {
    if (preview_ || passwordVerified() || !passwordServicesActive())
        return true;
    // Unsigned tick subtraction stays right across the tick counter's wrap. With grace 5, 5999 ms
    // gives 5 whole seconds, which is still within grace.
    if ((::GetTickCount() - startTick_) / 1000 <= grace_)
        return true;
    ::ShowCursor(TRUE);
    bool accepted = verifyPassword(hwnd());
    ::ShowCursor(FALSE);
    if (!accepted) {
        ::GetCursorPos(&reference_);
        return false;
    }
    return true;
}

LRESULT SaverWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE: {
        LRESULT result = defaultProc(msg, wp, lp);
        // The reference is taken only once the window has been created. Preview ignores mouse
        // movement, so it needs none.
        if (result != -1 && !preview_)
            ::GetCursorPos(&reference_);
        return result;
    }
    case WM_DESTROY: {
        LRESULT result = defaultProc(msg, wp, lp);
        ::PostQuitMessage(0);
        return result;
    }
    case WM_MOUSEMOVE:
        if (inputAllowed() && dismissOnMouse_)
            onMouseMove();
        break;
    case WM_LBUTTONDOWN:
        if (inputAllowed() && dismissOnMouse_)
            requestClose();
        break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
        if (inputAllowed())
            requestClose();
        break;
    case WM_ACTIVATEAPP:
        // A zero wParam means this application is losing the activation.
        if (inputAllowed() && !wp)
            requestClose();
        break;
    case WM_CLOSE:
        if (!closeAllowed())
            return 0;
        break;
    case WM_SYSCOMMAND:
        // Outside preview, task-switch and screen-saver system commands are swallowed, so they
        // can't bypass the password check.
        if (!preview_ && (wp == SC_NEXTWINDOW || wp == SC_PREVWINDOW || wp == SC_SCREENSAVE))
            return 0;
        break;
    case WM_SETCURSOR:
        // Returning TRUE skips the default handling, which would set the class cursor over the
        // window.
        if (inputAllowed())
            return TRUE;
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
