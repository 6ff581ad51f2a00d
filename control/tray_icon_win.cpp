/*
 * Adds, changes and removes the program's notification-area icon through Shell_NotifyIconA, sizing
 * the structure for the running shell. runningNotifyIconDataSize asks shell32 for its version once
 * and maps it to one of four structure sizes. TrayIcon::data fills a zeroed structure from the
 * stored owner, icon and tooltip, and create, restore, setIcon and remove each send it with the
 * flags they need. added_ records whether the shell holds the icon, so remove and setIcon do
 * nothing before a successful add.
 */
#include "control/tray_icon_win.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr UINT kIconUid = 1;

constexpr UINT kSizeV1 = NOTIFYICONDATAA_V1_SIZE;
constexpr UINT kSizeV2 = NOTIFYICONDATAA_V2_SIZE;
// The third form is the whole NOTIFYICONDATAA these headers declare, that is everything before
// balloonIcon; the fourth form adds that handle.
constexpr UINT kSizeV3 = offsetof(TrayIcon::Data, balloonIcon);
constexpr UINT kSizeV4 = sizeof(TrayIcon::Data);
#ifdef _WIN64
// Pins the expected sizes for each pointer width, so a different header layout fails to compile.
static_assert(kSizeV1 == 104 && kSizeV2 == 504 && kSizeV3 == 520 && kSizeV4 == 528);
#else
static_assert(kSizeV1 == 88 && kSizeV2 == 488 && kSizeV3 == 504 && kSizeV4 == 508);
#endif

// Loads at the small-icon metrics; with LR_SHARED the system manages the loaded icon.
HICON loadSmallIcon(int iconId) {
    return static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId),
                                           IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                           ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

} // namespace

UINT notifyIconDataSize(DWORD shellMajor, DWORD shellMinor, DWORD shellBuild) {
    // For example, shell 6.0.2900 gets the third form, 6.0.6001 and 6.1 the fourth, 5.0 the
    // second, and 4.71 the first.
    if (shellMajor > 6 || (shellMajor == 6 && (shellMinor > 0 || shellBuild >= 6000)))
        return kSizeV4;
    if (shellMajor == 6)
        return kSizeV3;
    if (shellMajor == 5)
        return kSizeV2;
    return kSizeV1;
}

UINT runningNotifyIconDataSize() {
    // Computed on the first call only and kept in a function-local static.
    static const UINT size = [] {
        HMODULE shell = ::GetModuleHandleA("shell32.dll");
        auto getVersion = shell ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(
                                      ::GetProcAddress(shell, "DllGetVersion")))
                                : nullptr;
        DLLVERSIONINFO v{};
        v.cbSize = sizeof v;
        if (!getVersion || FAILED(getVersion(&v)))
            return kSizeV1; // shells before 4.71 have no version function
        return notifyIconDataSize(v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    }();
    return size;
}

TrayIcon::Data TrayIcon::data(UINT flags) const {
    // Sized for the running shell; the tooltip keeps to the 64 characters
    // that every form holds.
    Data full{};
    NOTIFYICONDATAA& nid = full.nid;
    nid.cbSize = runningNotifyIconDataSize();
    nid.hWnd = owner_;
    nid.uID = kIconUid;
    nid.uFlags = flags;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = loadSmallIcon(iconId_);
    // full was zero-initialised and at most 63 bytes are copied, so szTip always keeps a
    // terminating NUL.
    std::strncpy(nid.szTip, tooltip_.c_str(), kTooltipSize - 1);
    return full;
}

bool TrayIcon::create(const std::string& tooltip, int iconId, HWND owner) {
    // A second create first deletes any icon already shown.
    remove();
    owner_ = owner;
    tooltip_ = tooltip.substr(0, kTooltipSize - 1);
    iconId_ = iconId;
    Data d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    added_ = ::Shell_NotifyIconA(NIM_ADD, &d.nid) != FALSE;
    return added_;
}

bool TrayIcon::restore() {
    if (!owner_)
        return false;
    // Reuses the owner and tooltip from the last create and the icon from create or any later
    // setIcon.
    Data d = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // A taskbar that still knows the icon refuses to add it again.
    const bool ok = ::Shell_NotifyIconA(NIM_ADD, &d.nid) != FALSE ||
                    ::Shell_NotifyIconA(NIM_MODIFY, &d.nid) != FALSE;
    if (ok)
        added_ = true;
    return ok;
}

bool TrayIcon::setIcon(int iconId) {
    // Stored even before the icon is added, so a later restore shows the new icon.
    iconId_ = iconId;
    if (!added_)
        return false;
    Data d = data(NIF_ICON);
    return ::Shell_NotifyIconA(NIM_MODIFY, &d.nid) != FALSE;
}

void TrayIcon::remove() {
    if (!added_)
        return;
    // Deleting needs only the window and id, so no flags are set.
    Data d = data(0);
    ::Shell_NotifyIconA(NIM_DELETE, &d.nid);
    added_ = false;
}
