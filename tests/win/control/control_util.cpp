#include "tests/win/control/control_util.h"

#include <cstdio>
#include <sstream>

namespace controltest {

namespace {

// The folder of the running test program, with its trailing backslash, found by cutting after the
// last backslash. For example, C:\t\tests.exe gives C:\t\. With no backslash, npos + 1 wraps to 0
// and the result is "".
std::string testProgramDir() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

// Reads the whole file as bytes in 4 KB chunks. A file that is missing or cannot be opened gives
// "", which saverRuns treats as no runs yet.
std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// GetWindowsDirectoryA gives the folder without a trailing backslash, so one is added before the
// file name.
std::string windowsIni() {
    char dir[MAX_PATH] = {};
    ::GetWindowsDirectoryA(dir, MAX_PATH);
    return std::string(dir) + "\\system.ini";
}

} // namespace

std::string fakeSaver(const std::string& kind) {
    return testProgramDir() + "fake_saver_" + kind + ".exe";
}

// The result of copyFile is not checked, so the path is returned even when the copy fails.
std::string installSaver(const harness::TempDir& dir, const std::string& name,
                         const std::string& kind) {
    const std::string path = dir.path() + name;
    harness::copyFile(fakeSaver(kind), path);
    return path;
}

// Re-reads runs.log from the start every 50 ms, dropping one trailing CR per line, until it has at
// least count lines or timeoutMs has passed. It then returns whatever the last read held. A count
// of 0 returns after the first read. The unsigned subtraction of tick counts stays right across
// the counter's wraparound.
std::vector<std::string> saverRuns(const harness::TempDir& dir, size_t count, unsigned timeoutMs) {
    std::vector<std::string> lines;
    const DWORD start = ::GetTickCount();
    for (;;) {
        lines.clear();
        std::istringstream in(readFile(dir.path() + "runs.log"));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        if (lines.size() >= count || ::GetTickCount() - start > timeoutMs)
            return lines;
        ::Sleep(50);
    }
}

// The members are initialised in declaration order, so all four values are captured before
// clearDefaultSaver and setHandOffEntry wipe them.
SystemSettingsScope::SystemSettingsScope()
    : registrySaver_(registrySaver()), hadRegistrySaver_(hasRegValue(kDesktopKey, "SCRNSAVE.EXE")),
      iniSaver_(iniSaver()), active_(screenSaverActive()) {
    clearDefaultSaver();
    setHandOffEntry("");
}

// Existence is restored separately from the text because a missing value and an empty one both
// read as "". For the ini key, passing nullptr when the saved value was empty deletes the key
// rather than writing an empty one.
SystemSettingsScope::~SystemSettingsScope() {
    if (hadRegistrySaver_)
        setRegString(kDesktopKey, "SCRNSAVE.EXE", registrySaver_);
    else
        deleteRegValue(kDesktopKey, "SCRNSAVE.EXE");
    ::WritePrivateProfileStringA("boot", "SCRNSAVE.EXE",
                                 iniSaver_.empty() ? nullptr : iniSaver_.c_str(),
                                 windowsIni().c_str());
    setScreenSaverActive(active_);
    setHandOffEntry("");
}

// Only HKEY_CURRENT_USER is read. The size passed is one byte short of the buffer, so the last
// byte stays zero even if the stored data lacks a terminator. A missing key, a missing value, or a
// value too long for the buffer all give "".
std::string regString(const std::string& key, const std::string& value) {
    char data[2048] = {};
    DWORD size = sizeof data - 1;
    HKEY k;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return "";
    LONG r = ::RegQueryValueExA(k, value.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data),
                                &size);
    ::RegCloseKey(k);
    return r == ERROR_SUCCESS ? data : "";
}

bool hasRegValue(const std::string& key, const std::string& value) {
    HKEY k;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    // Passing null for the data and its size asks only whether the value exists.
    LONG r = ::RegQueryValueExA(k, value.c_str(), nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

// Creates the key when it is missing. Failures are silent. The stored size counts the terminating
// zero, as REG_SZ data carries it.
void setRegString(const std::string& key, const std::string& value, const std::string& data) {
    HKEY k;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k,
                          nullptr) != ERROR_SUCCESS)
        return;
    ::RegSetValueExA(k, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>(data.size() + 1));
    ::RegCloseKey(k);
}

void deleteRegValue(const std::string& key, const std::string& value) {
    HKEY k;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_WRITE, &k) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueA(k, value.c_str());
    ::RegCloseKey(k);
}

std::string registrySaver() {
    return regString(kDesktopKey, "SCRNSAVE.EXE");
}

std::string iniSaver() {
    char value[MAX_PATH] = {};
    ::GetPrivateProfileStringA("boot", "SCRNSAVE.EXE", "", value, MAX_PATH, windowsIni().c_str());
    return value;
}

void clearDefaultSaver() {
    deleteRegValue(kDesktopKey, "SCRNSAVE.EXE");
    ::WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", nullptr, windowsIni().c_str());
}

bool screenSaverActive() {
    BOOL active = FALSE;
    ::SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    return active != FALSE;
}

// SPIF_UPDATEINIFILE stores the flag in the user profile as well. The session-end test relies on
// this when it reads ScreenSaveActive back from the registry.
void setScreenSaverActive(bool active) {
    ::SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active, nullptr, SPIF_UPDATEINIFILE);
}

// The same profile entry the hand-off tests write and check. Values longer than 2047 characters
// are cut by the buffer.
std::string handOffEntry() {
    char value[2048] = {};
    ::GetProfileStringA("DataTransfer", "OpenURL", "", value, sizeof value);
    return value;
}

void setHandOffEntry(const std::string& url) {
    ::WriteProfileStringA("DataTransfer", "OpenURL", url.c_str());
}

// Used to compare against iniSaver(), which is expected to hold the short form of the default
// saver's path.
std::string shortPath(const std::string& path) {
    char s[MAX_PATH] = {};
    ::GetShortPathNameA(path.c_str(), s, MAX_PATH);
    return s;
}

std::string menuText(HMENU menu, UINT id) {
    char text[512] = {};
    ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// Walks the items by position, so separators and submenus take a place in the list as well.
std::vector<std::string> menuTexts(HMENU menu) {
    std::vector<std::string> texts;
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char text[512] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        texts.push_back(text);
    }
    return texts;
}

// GetMenuState returns -1, with every bit set, for an id that is not in the menu. Such an id
// therefore reads as both grayed and checked.
bool isGrayed(HMENU menu, UINT id) {
    return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

bool isChecked(HMENU menu, UINT id) {
    return (::GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

} // namespace controltest
