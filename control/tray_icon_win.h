#pragma once
// The program's icon in the notification area. The shell's notifications
// (mouse messages over the icon) reach the owner window as kTrayMessage
// with the mouse message in lParam.
#include <windows.h>

#include <shellapi.h>

#include <string>

// The size of NOTIFYICONDATA that the shell of a given version takes: the
// first form up to shell 4.x, the second with shell 5 (Windows 2000), the
// third with shell 6 (Windows XP), the fourth from shell 6.0.6000 (Vista).
UINT notifyIconDataSize(DWORD shellMajor, DWORD shellMinor, DWORD shellBuild);
// The form that the running system's shell takes.
UINT runningNotifyIconDataSize();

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
    // Adds the icon again after the shell's taskbar was recreated (it then
    // forgets every icon); does nothing before create.
    bool restore();

    bool added() const { return added_; }
    int iconId() const { return iconId_; }

    // The structure with the field that the newest form adds, which this
    // program's headers leave out.
    struct Data {
        NOTIFYICONDATAA nid;
        HICON balloonIcon;
    };

private:
    Data data(UINT flags) const;

    HWND owner_ = nullptr;
    std::string tooltip_;
    int iconId_ = 0;
    bool added_ = false;
};
