#pragma once
// StoreWriter: writes a complete store file from (group, name, data) records,
// each record's first 1024 bytes enciphered with the record key. Used by
// kestrel-pack and by tests to make fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/record_cipher.h"

struct StoreRecord {
    std::string group;
    std::string name;
    std::vector<uint8_t> data; // plain bytes
    bool deleted = false;      // written with its entry marked deleted
};

class StoreWriter {
public:
    // Records are enciphered with the built-in keys.
    StoreWriter();
    StoreWriter(std::string recordKey, std::string keyPhrase);

    // Leave the data plain (fixtures for the bare store library).
    void setEncipher(bool encipher) { encipher_ = encipher; }

    // Adds a record after the ones added before. False (nothing added) when
    // the group or name is empty or longer than 40 characters.
    bool add(std::string group, std::string name, std::vector<uint8_t> data, bool deleted = false);
    size_t size() const { return records_.size(); }

    // The whole store file as bytes: header, records in order, directory.
    // Empty when the file would not fit the format's 32-bit offsets.
    std::vector<uint8_t> image() const;

    // Writes the store to a temporary file beside the target, flushes it and
    // moves it over the target. On failure nothing is left behind, the target
    // is untouched, and error (when given) says what went wrong.
    bool write(const std::string& path, std::string* error = nullptr) const;

private:
    std::string recordKey_;
    std::string keyPhrase_;
    bool encipher_ = true;
    std::vector<StoreRecord> records_;
};
