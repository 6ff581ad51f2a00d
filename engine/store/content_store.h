#pragma once
// ContentStore: a store beside the engine (content ".ibx" or audio ".mbx"),
// read through the store library, with each record's head deciphered.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/record_cipher.h"
#include "engine/store/store_file.h"

enum class StoreKind { Content, Audio };

// The store path for an engine: drive, directory and base name of the
// engine's long module file name, joined with ".ibx" (content) or ".mbx"
// (audio). Both '\' and '/' separate components.
std::string storePathForModule(std::string_view longModulePath, StoreKind kind);

class ContentStore {
public:
    // Deciphers with the built-in record key and key phrase.
    ContentStore();
    ContentStore(std::string recordKey, std::string keyPhrase);
    ~ContentStore();
    ContentStore(const ContentStore&) = delete;
    ContentStore& operator=(const ContentStore&) = delete;

    // Opens the store that belongs to the engine with this long module file
    // name (the Win32 side brings the module name to its long form).
    bool open(std::string_view longModulePath, StoreKind which, bool readOnly);
    // Opens a store by its own path. Closes a store still held first.
    bool openPath(std::string path, bool readOnly);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }
    StoreHandle* handle() const { return handle_; }

    bool countGroup(const char* group, uint32_t& count) const;
    bool sizeOf(const char* group, const char* name, uint32_t& size) const;
    bool sizeAt(const char* group, uint32_t index, uint32_t& size) const;

    // Read the record and decipher, in place, the first min(bufferSize, 1024)
    // bytes of the buffer: the deciphered length follows the buffer size.
    bool readRecord(const char* group, const char* name, void* buffer, uint32_t bufferSize);
    bool readRecordAt(const char* group, uint32_t index, void* buffer, uint32_t bufferSize);

private:
    void decipher(void* buffer, uint32_t bufferSize);

    RecordCipher cipher_;
    std::string recordKey_;
    std::string path_;
    StoreHandle* handle_ = nullptr;
};
