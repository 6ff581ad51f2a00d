#pragma once
// Per-user settings storage addressed by section and entry, as the programs use
// it. On Windows the application object implements it on the registry
// (HKEY_CURRENT_USER\Software\<key>\<profile>\<section>, integers as REG_DWORD,
// strings as REG_SZ, blocks as REG_BINARY); tests use MemoryProfile.
// Portable: no <windows.h>.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Profile {
public:
    virtual ~Profile() = default;

    // The stored integer, or def when the entry is missing or not an integer.
    virtual int32_t getInt(const std::string& section, const std::string& entry, int32_t def) = 0;
    virtual bool writeInt(const std::string& section, const std::string& entry, int32_t value) = 0;
    // The stored text, or def when the entry is missing or not text.
    virtual std::string getString(const std::string& section, const std::string& entry,
                                  const std::string& def) = 0;
    virtual bool writeString(const std::string& section, const std::string& entry,
                             const std::string& value) = 0;
    // True and the stored bytes when the entry exists as a block.
    virtual bool getBinary(const std::string& section, const std::string& entry,
                           std::vector<uint8_t>& out) = 0;
    virtual bool writeBinary(const std::string& section, const std::string& entry,
                             const void* data, size_t size) = 0;
};

// An in-memory profile for tests and for runs that must not write anything.
class MemoryProfile : public Profile {
public:
    struct Value {
        enum class Kind { Int, String, Binary } kind = Kind::Int;
        int32_t number = 0;
        std::string text;
        std::vector<uint8_t> bytes;
    };
    using Key = std::pair<std::string, std::string>; // section, entry

    int32_t getInt(const std::string& section, const std::string& entry, int32_t def) override {
        auto it = values.find({section, entry});
        return it != values.end() && it->second.kind == Value::Kind::Int ? it->second.number : def;
    }
    bool writeInt(const std::string& section, const std::string& entry, int32_t value) override {
        Value& v = values[{section, entry}];
        v = Value{};
        v.number = value;
        ++writes;
        return true;
    }
    std::string getString(const std::string& section, const std::string& entry,
                          const std::string& def) override {
        auto it = values.find({section, entry});
        return it != values.end() && it->second.kind == Value::Kind::String ? it->second.text : def;
    }
    bool writeString(const std::string& section, const std::string& entry,
                     const std::string& value) override {
        Value& v = values[{section, entry}];
        v = Value{};
        v.kind = Value::Kind::String;
        v.text = value;
        ++writes;
        return true;
    }
    bool getBinary(const std::string& section, const std::string& entry,
                   std::vector<uint8_t>& out) override {
        auto it = values.find({section, entry});
        if (it == values.end() || it->second.kind != Value::Kind::Binary)
            return false;
        out = it->second.bytes;
        return true;
    }
    bool writeBinary(const std::string& section, const std::string& entry, const void* data,
                     size_t size) override {
        Value& v = values[{section, entry}];
        v = Value{};
        v.kind = Value::Kind::Binary;
        const auto* p = static_cast<const uint8_t*>(data);
        v.bytes.assign(p, p + size);
        ++writes;
        return true;
    }

    std::map<Key, Value> values;
    int writes = 0; // number of write calls, for checking that a mode wrote nothing
};
