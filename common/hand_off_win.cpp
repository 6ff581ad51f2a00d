#include "common/hand_off_win.h"

#include "common/hand_off.h"

#include <windows.h>

namespace {

bool writeRegistryUrl(const char* url) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kHandOffRegistryKey, 0, nullptr, 0, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD size = static_cast<DWORD>(lstrlenA(url) + 1);
    const bool ok = ::RegSetValueExA(key, kHandOffKey, 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(url), size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return ok;
}

// The registry value; empty when it is missing or not a string.
std::string readRegistryUrl() {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kHandOffRegistryKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return {};
    // One byte more than the receiver keeps, so that any value fits with a
    // terminator; longer values are read whole and cut like the profile's.
    DWORD type = 0, size = 0;
    std::string value;
    if (::RegQueryValueExA(key, kHandOffKey, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size <= 64 * 1024) {
        std::string data(size + 1, '\0');
        DWORD got = size;
        if (::RegQueryValueExA(key, kHandOffKey, nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &got) == ERROR_SUCCESS)
            value.assign(data.c_str()); // up to the first terminator
    }
    ::RegCloseKey(key);
    if (value.size() >= kHandOffBufferSize)
        value.resize(kHandOffBufferSize - 1);
    return value;
}

} // namespace

bool storeHandOffUrl(const std::string& url) {
    if (::WriteProfileStringA(kHandOffSection, kHandOffKey, url.c_str()))
        return true;
    return writeRegistryUrl(url.c_str());
}

std::string takeHandOffUrl() {
    // The registry first: the profile may hold a link that could not be
    // emptied, while a link in the registry was put there for this message.
    std::string url = readRegistryUrl();
    if (!url.empty())
        return writeRegistryUrl("") ? url : std::string();
    char text[kHandOffBufferSize] = {};
    if (::GetProfileStringA(kHandOffSection, kHandOffKey, "", text, sizeof text) == 0)
        return {};
    if (!::WriteProfileStringA(kHandOffSection, kHandOffKey, ""))
        return {};
    return text;
}
