/*
 * Opens web links and folders, either by handing them to the tray program through the desktop's
 * windows or directly through the shell. On the NT family, openUrlFromShow and openFolderFromShow
 * enumerate the windows of the desktop named "default". handOffUrl stores the link and posts
 * kOpenUrlMessage to the first window whose title matches the receiver's. On Windows 9x the link
 * or folder is opened in place. openUrlDirect tries ShellExecuteA first and falls back to the .htm
 * handler's command line, which browserCommandLine builds.
 */
#include "engine/media/open_url_win.h"

#include "common/hand_off.h"
#include "common/hand_off_win.h"
#include "framework/system.h"

#include <shellapi.h>

#include <cstring>

namespace {

// The desktop enumeration callback: the first window with the receiver's
// exact title gets the link; the profile is written only then.
BOOL CALLBACK handOffUrl(HWND window, LPARAM link) {
    char title[200] = {};
    ::GetWindowTextA(window, title, sizeof title);
    // Returning TRUE keeps the enumeration going; the FALSE below stops it at the first match,
    // whether or not storing the link succeeded.
    if (std::strcmp(title, kHandOffWindowTitle) != 0)
        return TRUE;
    const auto* url = reinterpret_cast<const std::string*>(link);
    if (storeHandOffUrl(*url))
        ::PostMessageA(window, kOpenUrlMessage, 0, 0);
    return FALSE;
}

bool readClassesRootDefault(const std::string& key, std::string& value) {
    char buffer[260] = {};
    LONG size = sizeof buffer;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS)
        return false;
    // The value is terminated by hand in case it filled the whole buffer.
    buffer[sizeof buffer - 1] = '\0';
    value = buffer;
    return true;
}

} // namespace

std::string browserCommandLine(const std::string& handlerCommand, const std::string& url) {
    std::string command = handlerCommand;
    // Example: the handler command b.exe -nohome "%1" is cut before the quoted placeholder to
    // b.exe -nohome, and the link is then appended in quotes; a command with no placeholder keeps
    // its whole text.
    size_t at = command.find("\"%1\"");
    if (at == std::string::npos)
        at = command.find("%1");
    if (at != std::string::npos)
        command.erase(at);
    if (!command.empty() && command.back() != ' ')
        command += ' ';
    return command + '"' + url + '"';
}

int openUrlDirect(const std::string& url, int showCommand) {
    if (!isOpenableUrl(url))
        return 0;
    const auto shell = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, showCommand));
    // ShellExecuteA reports success with a value above 32; smaller values are error codes, and the
    // .htm handler is tried instead.
    if (shell > 32)
        return 1;
    std::string handler;
    std::string command;
    if (!readClassesRootDefault(".htm", handler) ||
        !readClassesRootDefault(handler + "\\shell\\open\\command", command))
        return 0;
    const std::string line = browserCommandLine(command, url);
    return ::WinExec(line.c_str(), static_cast<UINT>(showCommand)) >= 32 ? 1 : 0;
}

void openUrlFromShow(const std::string& url, int showCommand) {
    if (url.empty() || !isOpenableUrl(url))
        return;
    if (!runsOnWindows9x()) {
        HDESK desktop = ::OpenDesktopA("default", 0, FALSE, DESKTOP_ENUMERATE);
        if (desktop == nullptr)
            return;
        ::EnumDesktopWindows(desktop, handOffUrl, reinterpret_cast<LPARAM>(&url));
        ::CloseDesktop(desktop);
        return;
    }
    openUrlDirect(url, showCommand);
}

void openFolderFromShow(const std::string& folder) {
    const std::string handOff = kFolderHandOffPrefix + folder;
    std::string checked;
    if (!folderFromHandOff(handOff, checked))
        return;
    if (!runsOnWindows9x()) {
        HDESK desktop = ::OpenDesktopA("default", 0, FALSE, DESKTOP_ENUMERATE);
        if (desktop == nullptr)
            return;
        ::EnumDesktopWindows(desktop, handOffUrl, reinterpret_cast<LPARAM>(&handOff));
        ::CloseDesktop(desktop);
        return;
    }
    ::ShellExecuteA(nullptr, "explore", checked.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
