/*
 * Keeps one per-process PasswordState, made on first use and shared by every function here. On
 * Windows 9x loadPasswordVerifier loads the system verifier when the desktop asks for a password
 * and marks the saver running; releasePasswordVerifier undoes both. verifyPassword runs the
 * verifier, an injected one first, blocks reentry and reopening within the gap, and remembers
 * success. passwordDueOnResume answers from the verifier when the services are active, and
 * otherwise from the system setting.
 */
#include "engine/show/password_win.h"

#include "framework/system.h"
#include "framework/system_path.h"

#include <utility>

namespace {

// Ticks between the end of one password dialog and the next: the input that
// closes the dialog must not open it again at once.
constexpr DWORD kDialogGapMs = 200;
// No dialog has ended yet, so the first verification skips the gap check.
constexpr DWORD kNoDialogYet = 0xFFFFFFFFu;

using SystemVerifier = BOOL(WINAPI*)(HWND);
using SystemChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

struct PasswordState {
    bool win9x = runsOnWindows9x();
    bool verified = false;
    bool dialogActive = false;
    HMODULE library = nullptr;
    SystemVerifier systemVerifier = nullptr;
    PasswordVerifier injected;
    DWORD lastDialogTick = kNoDialogYet;
};

PasswordState& state() {
    static PasswordState s;
    return s;
}

bool haveVerifier() {
    return state().injected || state().systemVerifier != nullptr;
}

bool askVerifier(HWND window) {
    PasswordState& s = state();
    if (s.injected)
        return s.injected(window);
    // Reached only after haveVerifier, so without an injected function systemVerifier is set.
    return s.systemVerifier(window) != FALSE;
}

// GetProcAddress gives a generic pointer; the export's real type is known.
template <class Fn> Fn exportOf(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

} // namespace

bool passwordServicesActive() {
    return state().win9x || state().injected;
}
bool passwordVerified() {
    return state().verified;
}
bool passwordDialogActive() {
    return state().dialogActive;
}

void installPasswordVerifier(PasswordVerifier verifier) {
    PasswordState& s = state();
    s.injected = std::move(verifier);
    s.verified = false;
    s.dialogActive = false;
    s.lastDialogTick = kNoDialogYet;
}

bool passwordDueOnResume() {
    // With the services active the answer is just whether a verifier is present. On 9x without
    // ScreenSaveUsePassword none is loaded, so it is false.
    if (passwordServicesActive())
        return haveVerifier();
    // SPI_GETSCREENSAVESECURE, which the headers declare only for newer targets.
    constexpr UINT kGetScreenSaveSecure = 0x0076;
    BOOL secure = FALSE;
    // The registry is read both when the call fails and when it reports not secure.
    if (::SystemParametersInfoA(kGetScreenSaveSecure, 0, &secure, 0) && secure)
        return true;
    // Where the system call does not say, the value it reads.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return false;
    char text[8] = {};
    // One byte is held back so a string of up to seven characters stays terminated. A longer value
    // fails the query and counts as off.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    bool on = false;
    if (::RegQueryValueExA(key, "ScreenSaverIsSecure", nullptr, &type,
                           reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
        // A string counts as on when non-empty and not starting with '0'; a DWORD counts as on
        // when any of its four bytes is nonzero.
        if (type == REG_SZ)
            on = text[0] != '\0' && text[0] != '0';
        else if (type == REG_DWORD && size == sizeof(DWORD))
            on = text[0] != 0 || text[1] != 0 || text[2] != 0 || text[3] != 0;
    }
    ::RegCloseKey(key);
    return on;
}

void setSaverRunning(bool running) {
    if (!state().win9x)
        return;
    UINT previous = 0;
    ::SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

void loadPasswordVerifier() {
    PasswordState& s = state();
    if (!s.win9x)
        return;
    // Releasing first keeps a repeated load from holding the earlier library.
    releasePasswordVerifier();
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    DWORD usePassword = 0;
    DWORD size = sizeof usePassword;
    DWORD type = 0;
    if (::RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, &type,
                           reinterpret_cast<BYTE*>(&usePassword), &size) == ERROR_SUCCESS &&
        size == sizeof usePassword && usePassword != 0) {
        s.library = loadSystemLibrary("PASSWORD.CPL");
        if (s.library != nullptr) {
            s.systemVerifier = exportOf<SystemVerifier>(s.library, "VerifyScreenSavePwd");
            // The saver is marked running only when the export is found. Otherwise the library is
            // freed at once, so a loaded library always has its verifier.
            if (s.systemVerifier != nullptr) {
                setSaverRunning(true);
            } else {
                ::FreeLibrary(s.library);
                s.library = nullptr;
            }
        }
    }
    ::RegCloseKey(key);
}

void releasePasswordVerifier() {
    PasswordState& s = state();
    if (!s.win9x || s.library == nullptr)
        return;
    ::FreeLibrary(s.library);
    s.library = nullptr;
    if (s.systemVerifier != nullptr) {
        s.systemVerifier = nullptr;
        setSaverRunning(false);
    }
}

bool verifyPassword(HWND window) {
    PasswordState& s = state();
    if (s.dialogActive || s.verified)
        return false;
    // With no verifier there is nothing to ask: verification succeeds and stays so until a
    // verifier is installed.
    if (!haveVerifier()) {
        s.verified = true;
        return true;
    }
    // Unsigned subtraction keeps the gap right across the wrap of the tick counter.
    if (s.lastDialogTick != kNoDialogYet && ::GetTickCount() - s.lastDialogTick < kDialogGapMs)
        return false;
    s.dialogActive = true;
    // Timer ticks queued before the dialog would run a transition step under it.
    MSG pending;
    for (int i = 0; i < 2; ++i)
        ::PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    s.verified = askVerifier(window);
    s.dialogActive = false;
    // A rejected password hides the cursor again.
    if (!s.verified)
        ::SetCursor(nullptr);
    // Stamped after the dialog closes, so the gap counts from its end.
    s.lastDialogTick = ::GetTickCount();
    return s.verified;
}

void changePassword(HWND parent) {
    if (!state().win9x)
        return;
    // A parent that is no longer a window is replaced by the foreground window.
    HWND window = ::IsWindow(parent) ? parent : ::GetForegroundWindow();
    HMODULE mpr = loadSystemLibrary("MPR.DLL");
    if (mpr == nullptr)
        return;
    auto change = exportOf<SystemChangePassword>(mpr, "PwdChangePasswordA");
    if (change != nullptr)
        change("SCRSAVE", window, 0, nullptr);
    ::FreeLibrary(mpr);
}
