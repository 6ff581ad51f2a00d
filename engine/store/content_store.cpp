/*
 * Wraps one store library handle. It derives a store path from the engine's module path, opens and
 * closes the handle, passes counts and sizes straight through, and deciphers each record head
 * after a successful read. The key phrase and record key are fixed at construction. Closing,
 * including destruction, commits a writable store.
 */
#include "engine/store/content_store.h"

#include <utility>

std::string storePathForModule(std::string_view longModulePath, StoreKind kind) {
    // The base name ends at the last dot of the last component; a name
    // without a dot keeps all of it.
    const size_t slash = longModulePath.find_last_of("\\/:");
    const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    // "C:\dir\saver.scr" becomes "C:\dir\saver.ibx". For "C:\dir.v2\saver", the last dot lies
    // before the name, so the whole path is kept and the suffix appended.
    size_t dot = longModulePath.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart)
        dot = longModulePath.size();
    std::string path(longModulePath.substr(0, dot));
    path += kind == StoreKind::Content ? ".ibx" : ".mbx";
    return path;
}

ContentStore::ContentStore()
    : ContentStore(std::string(defaultRecordKey()), std::string(defaultKeyPhrase())) {}

ContentStore::ContentStore(std::string recordKey, std::string keyPhrase)
    : cipher_(std::move(keyPhrase)), recordKey_(std::move(recordKey)) {}

ContentStore::~ContentStore() {
    close();
}

bool ContentStore::open(std::string_view longModulePath, StoreKind which, bool readOnly) {
    return openPath(storePathForModule(longModulePath, which), readOnly);
}

bool ContentStore::openPath(std::string path, bool readOnly) {
    // The old store is closed first, and path_ is set even when the new open fails.
    close();
    path_ = std::move(path);
    handle_ = storeOpen(path_.c_str(), readOnly);
    return handle_ != nullptr;
}

void ContentStore::close() {
    if (handle_ != nullptr) {
        // discard false commits a writable store's changes; the commit result is dropped.
        storeClose(handle_, false);
        handle_ = nullptr;
    }
}

bool ContentStore::countGroup(const char* group, uint32_t& count) const {
    return storeCountGroup(handle_, group, &count);
}

bool ContentStore::sizeOf(const char* group, const char* name, uint32_t& size) const {
    return storeSizeByName(handle_, group, name, &size);
}

bool ContentStore::sizeAt(const char* group, uint32_t index, uint32_t& size) const {
    return storeSizeByIndex(handle_, group, index, &size);
}

bool ContentStore::readRecord(const char* group, const char* name, void* buffer,
                              uint32_t bufferSize) {
    if (!storeReadByName(handle_, group, name, buffer, bufferSize))
        return false;
    // Deciphered only after a full read. The cipher is re-keyed on every call, so each record
    // deciphers the same whatever order records are read in.
    decipher(buffer, bufferSize);
    return true;
}

bool ContentStore::readRecordAt(const char* group, uint32_t index, void* buffer,
                                uint32_t bufferSize) {
    if (!storeReadByIndex(handle_, group, index, buffer, bufferSize))
        return false;
    decipher(buffer, bufferSize);
    return true;
}

void ContentStore::decipher(void* buffer, uint32_t bufferSize) {
    cipherRecordHead(cipher_, recordKey_, buffer, bufferSize);
}
