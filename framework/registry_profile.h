#pragma once
// The per-user profile on the registry:
// HKEY_CURRENT_USER\Software\<company>\<name>\<section>, value <entry>. Integers are REG_DWORD, texts REG_SZ and blocks
// REG_BINARY. Until both company and name are set, reads give the defaults
// and writes fail: nothing is ever written to HKEY_CURRENT_USER\Software
// itself or to a company key without a program name.
#include "framework/profile.h"

#include <windows.h>

class RegistryProfile : public Profile {
public:
    RegistryProfile() = default;
    RegistryProfile(std::string company, std::string name) { setLocation(std::move(company), std::move(name)); }

    void setLocation(std::string company, std::string name) {
        company_ = std::move(company);
        name_ = std::move(name);
    }
    bool usable() const { return !company_.empty() && !name_.empty(); }
    // "Software\<company>\<name>\<section>"
    std::string sectionPath(const std::string& section) const;

    int32_t getInt(const std::string& section, const std::string& entry, int32_t def) override;
    bool writeInt(const std::string& section, const std::string& entry, int32_t value) override;
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& def) override;
    bool writeString(const std::string& section, const std::string& entry,
                     const std::string& value) override;
    bool getBinary(const std::string& section, const std::string& entry,
                   std::vector<uint8_t>& out) override;
    bool writeBinary(const std::string& section, const std::string& entry, const void* data,
                     size_t size) override;

private:
    HKEY openSection(const std::string& section, bool forWriting) const;
    bool queryValue(const std::string& section, const std::string& entry, DWORD& type,
                    std::vector<uint8_t>& data) const;
    bool setValue(const std::string& section, const std::string& entry, DWORD type,
                  const void* data, size_t size);

    std::string company_;
    std::string name_;
};
