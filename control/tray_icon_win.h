#pragma once
// The program's icon in the notification area. The shell's notifications
// (mouse messages over the icon) reach the owner window as kTrayMessage
// with the mouse message in lParam.
#include <windows.h>

#include <shellapi.h>

#include <string>

class TrayIcon {
public:
    static constexpr UINT kTrayMessage = 35281;
    static constexpr size_t kTooltipSize = 64; // terminator included

    TrayIcon() = default;
    ~TrayIcon() { remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon with a tooltip (cut to 63 characters) and an icon resource
    // of the program; false when the shell refuses it.
    bool create(const std::string& tooltip, int iconId, HWND owner);
    bool setIcon(int iconId);
    void remove();

    bool added() const { return added_; }
    int iconId() const { return iconId_; }

private:
    NOTIFYICONDATAA data(UINT flags) const;

    HWND owner_ = nullptr;
    std::string tooltip_;
    int iconId_ = 0;
    bool added_ = false;
};
