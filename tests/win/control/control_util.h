#pragma once
// Helpers for the tray program's tests: stand-in screen savers, the system's
// screen-saver settings (saved and restored around each test), menus and
// message pumping.
#include "tests/win/harness/win_harness.h"

#include <functional>
#include <string>
#include <vector>

namespace controltest {

// A built stand-in screen saver: "named" (string 1 "Fake Show"), "unnamed"
// (no string 1) or "empty" (string 1 empty).
std::string fakeSaver(const std::string& kind);
// Copies a stand-in into dir under the given file name; returns the path.
std::string installSaver(const harness::TempDir& dir, const std::string& name,
                         const std::string& kind = "unnamed");
// The lines the stand-ins in dir wrote ("file.scr args"), waiting up to
// timeoutMs for at least `count` of them.
std::vector<std::string> saverRuns(const harness::TempDir& dir, size_t count,
                                   unsigned timeoutMs = 10000);

// The system's screen-saver settings and the hand-off entry, restored by the
// destructor.
class SystemSettingsScope {
public:
    SystemSettingsScope();
    ~SystemSettingsScope();
    SystemSettingsScope(const SystemSettingsScope&) = delete;
    SystemSettingsScope& operator=(const SystemSettingsScope&) = delete;

private:
    std::string registrySaver_;
    bool hadRegistrySaver_;
    std::string iniSaver_;
    bool active_;
};

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
// HKEY_CURRENT_USER string values; "" when missing.
std::string regString(const std::string& key, const std::string& value);
bool hasRegValue(const std::string& key, const std::string& value);
void setRegString(const std::string& key, const std::string& value, const std::string& data);
void deleteRegValue(const std::string& key, const std::string& value);

// The default screen saver in the registry and in system.ini.
std::string registrySaver();
std::string iniSaver();
void clearDefaultSaver();
bool screenSaverActive();
void setScreenSaverActive(bool active);

std::string handOffEntry();
void setHandOffEntry(const std::string& url);

std::string shortPath(const std::string& path);

using harness::clipboardText;
using harness::pumpPending;
using harness::pumpUntil;

// Menu items by identifier, or the texts of a (sub)menu in order.
std::string menuText(HMENU menu, UINT id);
std::vector<std::string> menuTexts(HMENU menu);
bool isGrayed(HMENU menu, UINT id);
bool isChecked(HMENU menu, UINT id);

} // namespace controltest
