#include "engine/store/store_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace {

std::atomic<StoreError> lastError{StoreError::None};
std::atomic<StoreCommitFault> commitFault{StoreCommitFault::None};

bool fail(StoreError code) {
    lastError.store(code, std::memory_order_relaxed);
    return false;
}

void clearError() {
    lastError.store(StoreError::None, std::memory_order_relaxed);
}

// Takes the pending test fault if it is this step.
bool faultAt(StoreCommitFault step) {
    StoreCommitFault expected = step;
    return commitFault.compare_exchange_strong(expected, StoreCommitFault::None);
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text of a fixed name field, up to its terminating zero (or the whole
// field when a damaged file has none).
std::string_view fieldText(const char (&field)[kStoreNameField]) {
    const void* zero = std::memchr(field, 0, kStoreNameField);
    const size_t length = zero != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(zero) - field)
                              : kStoreNameField;
    return {field, length};
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string nameKey(std::string_view group, std::string_view name) {
    std::string key = lowered(group);
    key.push_back('\0');
    key += lowered(name);
    return key;
}

// A group or name argument: present and at most 40 characters.
bool validName(const char* text) {
    return text != nullptr && std::strlen(text) <= kStoreMaxNameLength;
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

} // namespace

struct StoreHandle {
    std::string path;
    std::string workPath; // update mode only
    std::fstream file;
    uint64_t fileSize = 0;
    bool readOnly = true;
    std::vector<StoreDirectoryEntry> directory;
    // Lookup index, equal to a linear scan of the directory: live entries of
    // each (lower-cased) group in directory order, and the first live entry of
    // each (group, name).
    std::unordered_map<std::string, std::vector<uint32_t>> groups;
    std::unordered_map<std::string, uint32_t> names;

    bool seek(uint64_t offset) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        return !file.fail();
    }
    bool read(void* buffer, uint64_t size) {
        file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
        return !file.fail() && static_cast<uint64_t>(file.gcount()) == size;
    }
    bool fits(uint64_t offset, uint64_t size) const {
        return offset <= fileSize && size <= fileSize - offset;
    }
    const std::vector<uint32_t>* liveEntries(const char* group) const {
        auto it = groups.find(lowered(group));
        return it == groups.end() ? nullptr : &it->second;
    }
};

namespace {

void buildIndex(StoreHandle& store) {
    store.names.reserve(store.directory.size());
    for (uint32_t i = 0; i < store.directory.size(); ++i) {
        const StoreDirectoryEntry& entry = store.directory[i];
        if (entry.deleted != 0)
            continue;
        store.groups[lowered(fieldText(entry.group))].push_back(i);
        store.names.try_emplace(nameKey(fieldText(entry.group), fieldText(entry.name)), i);
    }
}

bool openFile(StoreHandle& store, const std::string& filePath) {
    const auto mode = store.readOnly ? std::ios::in | std::ios::binary
                                     : std::ios::in | std::ios::out | std::ios::binary;
    store.file.open(filePath, mode);
    if (!store.file.is_open())
        return fail(StoreError::CannotOpen);
    store.file.seekg(0, std::ios::end);
    const std::streamoff end = store.file.tellg();
    if (end < 0)
        return fail(StoreError::SeekFailed);
    store.fileSize = static_cast<uint64_t>(end);
    return true;
}

bool readDirectory(StoreHandle& store) {
    StoreHeader header{};
    if (!store.seek(0))
        return fail(StoreError::SeekFailed);
    if (!store.read(&header, sizeof header))
        return fail(StoreError::ReadFailed);
    if (!equalIgnoringCase(std::string_view(header.magic, 5), std::string_view(kStoreMagic, 5)) ||
        (header.formatWord >> 16) != kStoreEntrySize)
        return fail(StoreError::NotAStore);

    // The count and the entries must lie inside the file before anything is
    // allocated for them.
    uint32_t count = 0;
    if (!store.fits(header.directoryOffset, sizeof count))
        return fail(StoreError::ReadFailed);
    if (!store.seek(header.directoryOffset))
        return fail(StoreError::SeekFailed);
    if (!store.read(&count, sizeof count))
        return fail(StoreError::ReadFailed);
    const uint64_t bytes = uint64_t{count} * kStoreEntrySize;
    if (!store.fits(uint64_t{header.directoryOffset} + sizeof count, bytes))
        return fail(StoreError::ReadFailed);
    try {
        store.directory.resize(count);
    } catch (const std::bad_alloc&) {
        return fail(StoreError::OutOfMemory);
    }
    if (!store.read(store.directory.data(), bytes))
        return fail(StoreError::ReadFailed);
    try {
        buildIndex(store);
    } catch (const std::bad_alloc&) {
        return fail(StoreError::OutOfMemory);
    }
    return true;
}

// The size of an entry's record, once its header and data are known to lie
// inside the file: callers allocate this size, so a directory that claims
// more than the file holds must never reach them.
bool sizeOfEntry(const StoreHandle& store, const StoreDirectoryEntry& entry, uint32_t* size) {
    if (!store.fits(uint64_t{entry.offset} + sizeof(RecordHeader), entry.size))
        return fail(StoreError::ReadFailed);
    *size = entry.size;
    return true;
}

const StoreDirectoryEntry* findByName(const StoreHandle& store, const char* group,
                                      const char* name) {
    auto it = store.names.find(nameKey(group, name));
    return it == store.names.end() ? nullptr : &store.directory[it->second];
}

const StoreDirectoryEntry* findByIndex(const StoreHandle& store, const char* group,
                                       uint32_t index) {
    const std::vector<uint32_t>* live = store.liveEntries(group);
    if (live == nullptr || index >= live->size())
        return nullptr;
    return &store.directory[(*live)[index]];
}

// Reads the header of an entry's record, which must lie inside the file.
bool readRecordHeader(StoreHandle& store, const StoreDirectoryEntry& entry, RecordHeader& header) {
    if (!store.fits(entry.offset, sizeof header))
        return fail(StoreError::ReadFailed);
    if (!store.seek(entry.offset))
        return fail(StoreError::SeekFailed);
    if (!store.read(&header, sizeof header))
        return fail(StoreError::ReadFailed);
    return true;
}

bool readRecord(StoreHandle& store, const StoreDirectoryEntry& entry, void* buffer,
                uint32_t bufferSize) {
    RecordHeader header{};
    if (!readRecordHeader(store, entry, header))
        return false;
    if (!equalIgnoringCase(fieldText(header.group), fieldText(entry.group)) ||
        !equalIgnoringCase(fieldText(header.name), fieldText(entry.name)))
        return fail(StoreError::NotFound);
    if (header.size > bufferSize)
        return fail(StoreError::BufferTooSmall);
    // Callers allocate the directory's size: a header that gives another
    // size is damage, and a shorter read would leave the tail of their
    // buffer unwritten.
    if (header.size != entry.size)
        return fail(StoreError::ReadFailed);
    if (!store.fits(uint64_t{entry.offset} + sizeof header, header.size))
        return fail(StoreError::ReadFailed);
    if (!store.read(buffer, header.size))
        return fail(StoreError::ReadFailed);
    return true;
}

// Copies one live record from the working copy to the end of the new file and
// returns its directory entry with the new offset.
bool copyRecord(StoreHandle& store, std::ofstream& out, const StoreDirectoryEntry& entry,
                std::vector<char>& chunk, StoreDirectoryEntry& moved) {
    if (faultAt(StoreCommitFault::CopyRecord))
        return fail(StoreError::WriteFailed);
    RecordHeader header{};
    if (!readRecordHeader(store, entry, header))
        return false;
    if (!store.fits(uint64_t{entry.offset} + sizeof header, header.size))
        return fail(StoreError::ReadFailed);
    const std::streamoff at = out.tellp();
    if (at < 0)
        return fail(StoreError::SeekFailed);
    if (static_cast<uint64_t>(at) + sizeof header + header.size >
        std::numeric_limits<uint32_t>::max())
        return fail(StoreError::WriteFailed);
    moved = entry;
    moved.offset = static_cast<uint32_t>(at);
    if (!out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return fail(StoreError::WriteFailed);
    for (uint64_t left = header.size; left > 0;) {
        const auto part = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size()));
        if (!store.read(chunk.data(), static_cast<uint64_t>(part)))
            return fail(StoreError::ReadFailed);
        if (!out.write(chunk.data(), part))
            return fail(StoreError::WriteFailed);
        left -= static_cast<uint64_t>(part);
    }
    return true;
}

// Writes the compacted store to newPath. Leaves nothing to clean up but the
// file itself.
bool writeCompacted(StoreHandle& store, const std::string& newPath) {
    if (faultAt(StoreCommitFault::CreateFile))
        return fail(StoreError::CannotCreate);
    std::ofstream out(newPath, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open())
        return fail(StoreError::CannotCreate);
    StoreHeader header{};
    std::memcpy(header.magic, kStoreMagic, sizeof kStoreMagic);
    header.formatWord = kStoreFormatWord;
    header.directoryOffset = sizeof(StoreHeader);
    if (!out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return fail(StoreError::CannotCreate);

    std::vector<StoreDirectoryEntry> live;
    std::vector<char> chunk;
    try {
        chunk.resize(64 * 1024);
        live.reserve(store.directory.size());
    } catch (const std::bad_alloc&) {
        return fail(StoreError::OutOfMemory);
    }
    for (const StoreDirectoryEntry& entry : store.directory) {
        if (entry.deleted != 0)
            continue;
        StoreDirectoryEntry moved{};
        if (!copyRecord(store, out, entry, chunk, moved))
            return false;
        live.push_back(moved);
    }

    if (faultAt(StoreCommitFault::WriteDirectory))
        return fail(StoreError::WriteFailed);
    const std::streamoff at = out.tellp();
    if (at < 0)
        return fail(StoreError::SeekFailed);
    header.directoryOffset = static_cast<uint32_t>(at);
    const auto count = static_cast<uint32_t>(live.size());
    if (!out.write(reinterpret_cast<const char*>(&count), sizeof count) ||
        !out.write(reinterpret_cast<const char*>(live.data()),
                   static_cast<std::streamsize>(live.size() * sizeof(StoreDirectoryEntry))))
        return fail(StoreError::WriteFailed);
    if (!out.seekp(0))
        return fail(StoreError::SeekFailed);
    if (!out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return fail(StoreError::WriteFailed);
    out.flush();
    out.close();
    if (out.fail())
        return fail(StoreError::WriteFailed);
    return true;
}

bool commit(StoreHandle& store) {
    const std::string newPath = store.path + ".new";
    if (!writeCompacted(store, newPath)) {
        removeFile(newPath);
        return false;
    }
    // Only a complete file replaces the store; rename replaces atomically.
    std::error_code ec;
    if (faultAt(StoreCommitFault::Replace))
        ec = std::make_error_code(std::errc::io_error);
    else
        std::filesystem::rename(newPath, store.path, ec);
    if (ec) {
        removeFile(newPath);
        return fail(StoreError::CannotCreate);
    }
    store.file.close();
    removeFile(store.workPath);
    return true;
}

} // namespace

StoreHandle* storeOpen(const char* path, bool readOnly) {
    clearError();
    if (path == nullptr) {
        fail(StoreError::BadArgument);
        return nullptr;
    }
    StoreHandle* store = new (std::nothrow) StoreHandle;
    if (store == nullptr) {
        fail(StoreError::OutOfMemory);
        return nullptr;
    }
    bool ok = true;
    try {
        store->path = path;
        store->readOnly = readOnly;
        if (!readOnly) {
            store->workPath = store->path + ".tmp";
            std::error_code ec;
            std::filesystem::copy_file(store->path, store->workPath,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                removeFile(store->workPath);
                store->workPath.clear();
                ok = fail(StoreError::CannotOpen);
            }
        }
        ok = ok && openFile(*store, readOnly ? store->path : store->workPath);
        ok = ok && readDirectory(*store);
    } catch (const std::bad_alloc&) {
        ok = fail(StoreError::OutOfMemory);
    }
    if (!ok) {
        store->file.close();
        if (!store->workPath.empty())
            removeFile(store->workPath);
        delete store;
        return nullptr;
    }
    return store;
}

bool storeClose(StoreHandle* handle, bool discard) {
    clearError();
    if (handle == nullptr)
        return fail(StoreError::BadArgument);
    bool ok = true;
    if (!handle->readOnly) {
        if (discard) {
            handle->file.close();
            removeFile(handle->workPath);
        } else {
            try {
                ok = commit(*handle);
            } catch (const std::bad_alloc&) {
                ok = fail(StoreError::OutOfMemory);
            }
        }
    }
    delete handle;
    return ok;
}

bool storeCountGroup(const StoreHandle* handle, const char* group, uint32_t* count) {
    clearError();
    if (handle == nullptr || count == nullptr || !validName(group))
        return fail(StoreError::BadArgument);
    const std::vector<uint32_t>* live = handle->liveEntries(group);
    *count = live == nullptr ? 0 : static_cast<uint32_t>(live->size());
    return true;
}

bool storeSizeByName(const StoreHandle* handle, const char* group, const char* name,
                     uint32_t* size) {
    clearError();
    if (handle == nullptr || size == nullptr || !validName(group) || !validName(name))
        return fail(StoreError::BadArgument);
    const StoreDirectoryEntry* entry = findByName(*handle, group, name);
    if (entry == nullptr)
        return fail(StoreError::NotFound);
    return sizeOfEntry(*handle, *entry, size);
}

bool storeSizeByIndex(const StoreHandle* handle, const char* group, uint32_t index,
                      uint32_t* size) {
    clearError();
    if (handle == nullptr || size == nullptr || !validName(group))
        return fail(StoreError::BadArgument);
    const StoreDirectoryEntry* entry = findByIndex(*handle, group, index);
    if (entry == nullptr)
        return fail(StoreError::NotFound);
    return sizeOfEntry(*handle, *entry, size);
}

bool storeReadByName(StoreHandle* handle, const char* group, const char* name, void* buffer,
                     uint32_t bufferSize) {
    clearError();
    if (handle == nullptr || buffer == nullptr || bufferSize == 0 || !validName(group) ||
        !validName(name))
        return fail(StoreError::BadArgument);
    const StoreDirectoryEntry* entry = findByName(*handle, group, name);
    if (entry == nullptr)
        return fail(StoreError::NotFound);
    return readRecord(*handle, *entry, buffer, bufferSize);
}

bool storeReadByIndex(StoreHandle* handle, const char* group, uint32_t index, void* buffer,
                      uint32_t bufferSize) {
    clearError();
    if (handle == nullptr || buffer == nullptr || bufferSize == 0 || !validName(group))
        return fail(StoreError::BadArgument);
    const StoreDirectoryEntry* entry = findByIndex(*handle, group, index);
    if (entry == nullptr)
        return fail(StoreError::NotFound);
    return readRecord(*handle, *entry, buffer, bufferSize);
}

StoreError storeLastError() {
    return lastError.load(std::memory_order_relaxed);
}

uint32_t storeEntryCount(const StoreHandle* handle) {
    return handle == nullptr ? 0 : static_cast<uint32_t>(handle->directory.size());
}

const StoreDirectoryEntry* storeEntryAt(const StoreHandle* handle, uint32_t index) {
    if (handle == nullptr || index >= handle->directory.size())
        return nullptr;
    return &handle->directory[index];
}

void storeSetCommitFault(StoreCommitFault fault) {
    commitFault.store(fault);
}
