#include "control/tray_icon_win.h"

#include <shellapi.h>

#include <cstring>

namespace {

constexpr UINT kIconUid = 1;

HICON loadSmallIcon(int iconId) {
    return static_cast<HICON>(::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(iconId),
                                           IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                           ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}

} // namespace

NOTIFYICONDATAA TrayIcon::data(UINT flags) const {
    // The first version of the structure: every system since Windows 95
    // takes it, and its tooltip holds 64 characters.
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = owner_;
    nid.uID = kIconUid;
    nid.uFlags = flags;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = loadSmallIcon(iconId_);
    std::strncpy(nid.szTip, tooltip_.c_str(), kTooltipSize - 1);
    return nid;
}

bool TrayIcon::create(const std::string& tooltip, int iconId, HWND owner) {
    remove();
    owner_ = owner;
    tooltip_ = tooltip.substr(0, kTooltipSize - 1);
    iconId_ = iconId;
    NOTIFYICONDATAA nid = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    added_ = ::Shell_NotifyIconA(NIM_ADD, &nid) != FALSE;
    return added_;
}

bool TrayIcon::setIcon(int iconId) {
    iconId_ = iconId;
    if (!added_)
        return false;
    NOTIFYICONDATAA nid = data(NIF_ICON);
    return ::Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

void TrayIcon::remove() {
    if (!added_)
        return;
    NOTIFYICONDATAA nid = data(0);
    ::Shell_NotifyIconA(NIM_DELETE, &nid);
    added_ = false;
}
