/*
 * Stores profile values under HKEY_CURRENT_USER. Each call opens the section's key, reads or
 * writes one value and closes the key again, so no handle is kept between calls. Reads go through
 * queryValue and writes through setValue. Both stop in openSection when the company or name is
 * unset or the section is empty, so the getters return their defaults and the writers return
 * false.
 */
#include "framework/registry_profile.h"

#include <cstring>

std::string RegistryProfile::sectionPath(const std::string& section) const {
    // With company "Co", name "Viewer" and section "Display" this gives
    // "Software\Co\Viewer\Display".
    return "Software\\" + company_ + "\\" + name_ + "\\" + section;
}

HKEY RegistryProfile::openSection(const std::string& section, bool forWriting) const {
    if (!usable() || section.empty())
        return nullptr;
    HKEY key = nullptr;
    std::string path = sectionPath(section);
    // Writing creates any missing keys along the path. Reading only opens the key, so a section
    // that was never written gives the defaults.
    LONG r = forWriting ? ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                            KEY_WRITE, nullptr, &key, nullptr)
                        : ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
    return r == ERROR_SUCCESS ? key : nullptr;
}

bool RegistryProfile::queryValue(const std::string& section, const std::string& entry,
                                 DWORD& type, std::vector<uint8_t>& data) const {
    HKEY key = openSection(section, false);
    if (!key)
        return false;
    // The first query has no buffer and only reports the size; the second fills a buffer of that
    // size.
    DWORD size = 0;
    bool ok = ::RegQueryValueExA(key, entry.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (ok) {
        data.resize(size);
        ok = ::RegQueryValueExA(key, entry.c_str(), nullptr, &type, data.data(), &size) ==
             ERROR_SUCCESS;
        // Trimmed to the byte count that the second call reports.
        data.resize(size);
    }
    ::RegCloseKey(key);
    return ok;
}

bool RegistryProfile::setValue(const std::string& section, const std::string& entry, DWORD type,
                               const void* data, size_t size) {
    HKEY key = openSection(section, true);
    if (!key)
        return false;
    bool ok = ::RegSetValueExA(key, entry.c_str(), 0, type, static_cast<const BYTE*>(data),
                               static_cast<DWORD>(size)) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return ok;
}

int32_t RegistryProfile::getInt(const std::string& section, const std::string& entry, int32_t def) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    // Only a REG_DWORD of exactly four bytes counts; memcpy reads it without relying on alignment.
    if (!queryValue(section, entry, type, data) || type != REG_DWORD || data.size() != 4)
        return def;
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    return v;
}

bool RegistryProfile::writeInt(const std::string& section, const std::string& entry, int32_t value) {
    return setValue(section, entry, REG_DWORD, &value, sizeof value);
}

std::string RegistryProfile::getString(const std::string& section, const std::string& entry,
                                       const std::string& def) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    if (!queryValue(section, entry, type, data) || (type != REG_SZ && type != REG_EXPAND_SZ))
        return def;
    // Building the string from the bytes adds a terminator of its own, so strlen stops inside the
    // string even when the stored value has none. For example, "abc\0" of four bytes gives "abc".
    std::string s(data.begin(), data.end());
    s.resize(std::strlen(s.c_str())); // drop the terminator and anything after it
    return s;
}

bool RegistryProfile::writeString(const std::string& section, const std::string& entry,
                                  const std::string& value) {
    // The size includes the terminating zero, as REG_SZ values are stored.
    return setValue(section, entry, REG_SZ, value.c_str(), value.size() + 1);
}

bool RegistryProfile::getBinary(const std::string& section, const std::string& entry,
                                std::vector<uint8_t>& out) {
    DWORD type = 0;
    std::vector<uint8_t> data;
    // On failure out is left as it was.
    if (!queryValue(section, entry, type, data) || type != REG_BINARY)
        return false;
    out = std::move(data);
    return true;
}

bool RegistryProfile::writeBinary(const std::string& section, const std::string& entry,
                                  const void* data, size_t size) {
    return setValue(section, entry, REG_BINARY, data, size);
}
