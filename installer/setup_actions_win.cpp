// kestrel-setup.dll: the custom action of the installer packages that removes
// a user's settings of the screen saver (msiexec /x ... REMOVESETTINGS=1).
//
// It removes exactly what the engine writes under the settings key
// (Software\<publisher>\<title> of the current user): every value of the
// engine's own table (kProfileValues, which its reads and writes go by), then
// each section's key and the title's key only when nothing else is left in
// it. Values and keys of other origin, and the publisher's key, stay. The
// package names the key in its private property KestrelSettingsKey, which a
// command line cannot set.
#include "engine/settings/settings_persistence.h"

#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

namespace {

// Deletes key (below root) when it holds no values and no sub-keys.
void deleteIfEmpty(HKEY root, const std::string& key) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return;
    DWORD subKeys = 1;
    DWORD values = 1;
    const LONG queried = ::RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &subKeys, nullptr,
                                            nullptr, &values, nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(k);
    if (queried == ERROR_SUCCESS && subKeys == 0 && values == 0)
        ::RegDeleteKeyA(root, key.c_str());
}

void deleteValue(HKEY root, const std::string& key, const char* name) {
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS)
        return;
    ::RegDeleteValueA(k, name);
    ::RegCloseKey(k);
}

} // namespace

// Called by Windows Installer with the package's handle; the result is ignored
// by the package (a user without settings is no failure).
extern "C" __declspec(dllexport) UINT __stdcall RemoveUserSettings(MSIHANDLE install) {
    char buffer[1024] = {};
    DWORD size = sizeof buffer;
    if (::MsiGetPropertyA(install, "KestrelSettingsKey", buffer, &size) != ERROR_SUCCESS ||
        buffer[0] == '\0')
        return ERROR_SUCCESS;
    const std::string key = buffer;
    // Software\<publisher>\<title>, exactly: anything else is left alone.
    const size_t first = key.find('\\');
    const size_t second = first == std::string::npos ? first : key.find('\\', first + 1);
    if (key.compare(0, 9, "Software\\") != 0 || second == std::string::npos ||
        key.find('\\', second + 1) != std::string::npos || second + 1 >= key.size())
        return ERROR_SUCCESS;

    // The current user of this thread (custom actions may run impersonated).
    HKEY user = nullptr;
    if (::RegOpenCurrentUser(KEY_READ | KEY_WRITE, &user) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    for (const ProfileValueName& value : kProfileValues)
        deleteValue(user, key + "\\" + value.section, value.name);
    for (const ProfileValueName& value : kProfileValues)
        deleteIfEmpty(user, key + "\\" + value.section);
    deleteIfEmpty(user, key);
    ::RegCloseKey(user);
    return ERROR_SUCCESS;
}
