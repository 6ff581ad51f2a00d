/*
 * Implements the store file. It has a header with magic, format word and directory offset, a
 * directory of fixed entries giving each record's group, name, offset, size and deleted flag, and
 * records that each start with a RecordHeader. storeOpen reads the file directly when read-only,
 * or a ".tmp" working copy in update mode; it bounds-checks the directory and builds a
 * case-insensitive hash index over the live entries. The size and read calls check that each
 * record lies inside the file before callers allocate for it. storeClose in update mode writes a
 * compacted ".new" file holding only live records and renames it over the store, while discard
 * just drops the copy. Errors go to one process-wide value that each public call clears first; a
 * test hook can inject a single commit fault.
 */
#include "engine/store/store_file.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// One value for the whole process: a later call on any handle replaces it.
std::atomic<StoreError> lastError{StoreError::None};
std::atomic<StoreCommitFault> commitFault{StoreCommitFault::None};

// Returns false so that callers can write return fail(code).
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
    // The exchange clears the fault only when it equals this step, so an armed fault fires once,
    // at its own step.
    return commitFault.compare_exchange_strong(expected, StoreCommitFault::None);
}

char lowerAscii(char c) {
    // ASCII only; other bytes compare exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text of a fixed name field, up to its terminating zero (or the whole
// field when a damaged file has none).
std::string_view fieldText(const char (&field)[kStoreNameField]) {
    // A field holding "ab" followed by zeros yields "ab".
    const void* zero = std::memchr(field, 0, kStoreNameField);
    const size_t length = zero != nullptr
                              ? static_cast<size_t>(static_cast<const char*>(zero) - field)
                              : kStoreNameField;
    return {field, length};
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// The lookup keys, lower-cased into a buffer on the stack: a group, or a group,
// a zero and a name. Fields hold at most kStoreNameField characters.
struct LookupKey {
    // Room for a full group field, the zero separator and a full name field.
    char text[2 * kStoreNameField + 1];
    size_t length = 0;

    void append(std::string_view part) {
        for (char c : part)
            text[length++] = lowerAscii(c);
    }
    // Hashes the lower-cased text, so names that differ only in case land on the same probe start,
    // as equalIgnoringCase requires.
    size_t hash() const { return std::hash<std::string_view>{}(std::string_view(text, length)); }
};

size_t groupHash(std::string_view group) {
    LookupKey key;
    key.append(group);
    return key.hash();
}

size_t nameHash(std::string_view group, std::string_view name) {
    LookupKey key;
    key.append(group);
    // The separator keeps group "ab" with name "c" apart from group "a" with name "bc".
    key.text[key.length++] = '\0';
    key.append(name);
    return key.hash();
}

// A group or name argument: present and at most 40 characters.
bool validName(const char* text) {
    // A null or overlong argument makes the public calls fail with BadArgument.
    return text != nullptr && std::strlen(text) <= kStoreMaxNameLength;
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw; false when nothing was removed.
    return std::filesystem::remove(path, ec);
}

} // namespace

struct StoreHandle {
    // A group's live entries: a slice of members.
    struct GroupEntries {
        // Its group field names the group in lookups.
        uint32_t entry; // a live entry of the group, for its name
        uint32_t first; // its slice of members
        uint32_t count;
    };

    std::string path;
    // Empty when read-only or when the copy failed.
    std::string workPath; // update mode only
    std::fstream file;
    // The file's length at open, the bound for every fits check.
    uint64_t fileSize = 0;
    bool readOnly = true;
    // Every entry as stored, deleted ones included; indices into it are entry numbers.
    std::vector<StoreDirectoryEntry> directory;
    // Lookup index, equal to a linear scan of the directory: live entries of
    // each group (names ignoring case) in directory order, and the first live
    // entry of each (group, name). Two open-addressed hash tables of numbers
    // (0 an empty slot, else a group's or an entry's number plus one) and flat
    // arrays: a few allocations whatever the number of entries, no string
    // made per entry.
    std::vector<uint32_t> groupSlots; // group number + 1
    // Indexed by group number, in order of each group's first live entry.
    std::vector<GroupEntries> groups;
    std::vector<uint32_t> members;   // live entries, group by group
    std::vector<uint32_t> nameSlots; // entry number + 1

    bool seek(uint64_t offset) {
        // A read that hit the end leaves the stream in a failed state that would block the next
        // seek.
        file.clear();
        file.seekg(static_cast<std::streamoff>(offset));
        return !file.fail();
    }
    bool read(void* buffer, uint64_t size) {
        file.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
        // A short read counts as failure through the gcount check.
        return !file.fail() && static_cast<uint64_t>(file.gcount()) == size;
    }
    bool fits(uint64_t offset, uint64_t size) const {
        // Compared as a difference, so offset + size cannot overflow. With fileSize 100 and offset
        // 90, a size of 20 fails because 20 > 10.
        return offset <= fileSize && size <= fileSize - offset;
    }
    // Both tables share one power-of-two size, so this mask serves groupSlots as well.
    size_t mask() const { return nameSlots.size() - 1; }

    // The slot of groupSlots that holds the group, or the empty one where it
    // would go.
    size_t groupSlot(std::string_view group, size_t hash) const {
        // Linear probing. The table is at most half full, so an empty slot always ends the loop.
        for (size_t slot = hash & mask();; slot = (slot + 1) & mask()) {
            const uint32_t held = groupSlots[slot];
            if (held == 0 ||
                equalIgnoringCase(fieldText(directory[groups[held - 1].entry].group), group))
                return slot;
        }
    }
    size_t nameSlot(std::string_view group, std::string_view name, size_t hash) const {
        for (size_t slot = hash & mask();; slot = (slot + 1) & mask()) {
            const uint32_t held = nameSlots[slot];
            if (held == 0)
                return slot;
            const StoreDirectoryEntry& entry = directory[held - 1];
            if (equalIgnoringCase(fieldText(entry.group), group) &&
                equalIgnoringCase(fieldText(entry.name), name))
                return slot;
        }
    }
    const GroupEntries* liveEntries(const char* group) const {
        // Empty tables mean buildIndex found no live entry.
        if (nameSlots.empty())
            return nullptr;
        const uint32_t held = groupSlots[groupSlot(group, groupHash(group))];
        return held == 0 ? nullptr : &groups[held - 1];
    }
};

namespace {

void buildIndex(StoreHandle& store) {
    const auto count = static_cast<uint32_t>(store.directory.size());
    uint32_t live = 0;
    for (const StoreDirectoryEntry& entry : store.directory)
        live += entry.deleted == 0 ? 1 : 0;
    // With no live entry, the tables stay empty, which liveEntries and findByName treat as every
    // lookup missing.
    if (live == 0)
        return;
    // At most half full, so that probes stay short.
    const size_t slots = std::bit_ceil(size_t{2} * live);
    // Live entries 5 give bit_ceil(10), that is 16 slots in each table.
    store.groupSlots.assign(slots, 0);
    store.nameSlots.assign(slots, 0);
    // Saves each entry's group number so that the placement pass needs no second lookup.
    std::vector<uint32_t> groupOf(count);
    for (uint32_t i = 0; i < count; ++i) {
        const StoreDirectoryEntry& entry = store.directory[i];
        if (entry.deleted != 0)
            continue;
        const std::string_view group = fieldText(entry.group);
        // A group gets its number the first time one of its live entries is seen.
        uint32_t& g = store.groupSlots[store.groupSlot(group, groupHash(group))];
        if (g == 0) {
            store.groups.push_back(StoreHandle::GroupEntries{i, 0, 0});
            g = static_cast<uint32_t>(store.groups.size());
        }
        groupOf[i] = g - 1;
        ++store.groups[g - 1].count;
        const std::string_view name = fieldText(entry.name);
        uint32_t& n = store.nameSlots[store.nameSlot(group, name, nameHash(group, name))];
        // Only the first live entry of a (group, name) pair is stored, so later duplicates never
        // shadow it, as in a linear scan.
        if (n == 0)
            n = i + 1;
    }
    uint32_t first = 0;
    // Prefix sums turn counts into slice starts; for counts 3 and 2, the starts are 0 and 3.
    // Counts restart at 0 to serve as fill cursors.
    for (StoreHandle::GroupEntries& g : store.groups) {
        g.first = first;
        first += g.count;
        g.count = 0;
    }
    store.members.resize(live);
    for (uint32_t i = 0; i < count; ++i) {
        if (store.directory[i].deleted != 0)
            continue;
        StoreHandle::GroupEntries& g = store.groups[groupOf[i]];
        // Entries are placed in directory order within each slice.
        store.members[g.first + g.count++] = i;
    }
}

bool openFile(StoreHandle& store, const std::string& filePath) {
    const auto mode = store.readOnly ? std::ios::in | std::ios::binary
                                     : std::ios::in | std::ios::out | std::ios::binary;
    store.file.open(filePath, mode);
    if (!store.file.is_open())
        return fail(StoreError::CannotOpen);
    // Update mode opens the working copy for both reading and writing.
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
    // The magic is compared ignoring case. The upper 16 bits of the format word must equal the
    // entry size.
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
    // Computed in 64 bits, so a huge count cannot wrap before the fits check.
    const uint64_t bytes = uint64_t{count} * kStoreEntrySize;
    if (!store.fits(uint64_t{header.directoryOffset} + sizeof count, bytes))
        return fail(StoreError::ReadFailed);
    try {
        store.directory.resize(count);
    } catch (const std::bad_alloc&) {
        return fail(StoreError::OutOfMemory);
    }
    // The stream is already positioned just past the count.
    if (!store.read(store.directory.data(), bytes))
        return fail(StoreError::ReadFailed);
    try {
        // Allocation failures in the index become OutOfMemory instead of escaping.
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
    // Only the directory's claims are checked here; the record header is not read.
    if (!store.fits(uint64_t{entry.offset} + sizeof(RecordHeader), entry.size))
        return fail(StoreError::ReadFailed);
    *size = entry.size;
    return true;
}

const StoreDirectoryEntry* findByName(const StoreHandle& store, const char* group,
                                      const char* name) {
    if (store.nameSlots.empty())
        return nullptr;
    // Deleted entries never enter the index, so a found entry is always live.
    const uint32_t held = store.nameSlots[store.nameSlot(group, name, nameHash(group, name))];
    return held == 0 ? nullptr : &store.directory[held - 1];
}

const StoreDirectoryEntry* findByIndex(const StoreHandle& store, const char* group,
                                       uint32_t index) {
    const StoreHandle::GroupEntries* live = store.liveEntries(group);
    if (live == nullptr || index >= live->count)
        return nullptr;
    // If a group's live entries are directory entries 2, 5 and 9, index 1 gives entry 5.
    return &store.directory[store.members[live->first + index]];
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
    // A header naming another record makes the read fail with NotFound.
    if (!equalIgnoringCase(fieldText(header.group), fieldText(entry.group)) ||
        !equalIgnoringCase(fieldText(header.name), fieldText(entry.name)))
        return fail(StoreError::NotFound);
    // Checked before the size comparison, so a buffer smaller than the header's size gets
    // BufferTooSmall.
    if (header.size > bufferSize)
        return fail(StoreError::BufferTooSmall);
    // Callers allocate the directory's size: a header that gives another
    // size is damage, and a shorter read would leave the tail of their
    // buffer unwritten.
    if (header.size != entry.size)
        return fail(StoreError::ReadFailed);
    if (!store.fits(uint64_t{entry.offset} + sizeof header, header.size))
        return fail(StoreError::ReadFailed);
    // The stream stands right after the header, so no seek is needed.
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
    // Copies by the header's size, checked against the file here because the directory size is not
    // consulted.
    if (!store.fits(uint64_t{entry.offset} + sizeof header, header.size))
        return fail(StoreError::ReadFailed);
    const std::streamoff at = out.tellp();
    if (at < 0)
        return fail(StoreError::SeekFailed);
    // Directory entries hold 32-bit offsets, so the copy stops before a record would start or end
    // beyond that range.
    if (static_cast<uint64_t>(at) + sizeof header + header.size >
        std::numeric_limits<uint32_t>::max())
        return fail(StoreError::WriteFailed);
    moved = entry;
    // Every other field, including the directory size, is kept as it was.
    moved.offset = static_cast<uint32_t>(at);
    if (!out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return fail(StoreError::WriteFailed);
    // Copied through the chunk buffer in pieces of at most 64 KiB, so large records need no buffer
    // of their own size.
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
    // Provisional offset; the header is written again at the end with the real directory position.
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
        // Deleted entries are dropped, so the new file holds only live records, in directory
        // order.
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
    // The directory follows the last record.
    header.directoryOffset = static_cast<uint32_t>(at);
    const auto count = static_cast<uint32_t>(live.size());
    if (!out.write(reinterpret_cast<const char*>(&count), sizeof count) ||
        !out.write(reinterpret_cast<const char*>(live.data()),
                   static_cast<std::streamsize>(live.size() * sizeof(StoreDirectoryEntry))))
        return fail(StoreError::WriteFailed);
    // The header is rewritten last, so it points to the directory only once all of it has been
    // written.
    if (!out.seekp(0))
        return fail(StoreError::SeekFailed);
    if (!out.write(reinterpret_cast<const char*>(&header), sizeof header))
        return fail(StoreError::WriteFailed);
    out.flush();
    out.close();
    // Checked after close, so flush errors are caught too.
    if (out.fail())
        return fail(StoreError::WriteFailed);
    return true;
}

bool commit(StoreHandle& store) {
    const std::string newPath = store.path + ".new";
    if (!writeCompacted(store, newPath)) {
        // The partial new file is removed; the store itself has not been touched yet.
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
    // The working copy is closed and removed only after the store has been replaced.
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
    // The nothrow form reports allocation failure as null, not as an exception.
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
            // Update mode works on a copy that overwrites any earlier ".tmp", so the store file
            // stays unchanged until commit.
            std::filesystem::copy_file(store->path, store->workPath,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                removeFile(store->workPath);
                // Cleared so that the failure path below does not remove it again.
                store->workPath.clear();
                ok = fail(StoreError::CannotOpen);
            }
        }
        // Each step runs only while ok holds, so the first failure keeps its own error code.
        ok = ok && openFile(*store, readOnly ? store->path : store->workPath);
        ok = ok && readDirectory(*store);
    } catch (const std::bad_alloc&) {
        ok = fail(StoreError::OutOfMemory);
    }
    if (!ok) {
        // Every failure path closes the file, removes any working copy and frees the handle.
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
    // A read-only handle has nothing to write.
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
    // Freed in every case past the null check, so the handle is invalid afterwards even when this
    // returns false.
    delete handle;
    return ok;
}

bool storeCountGroup(const StoreHandle* handle, const char* group, uint32_t* count) {
    clearError();
    if (handle == nullptr || count == nullptr || !validName(group))
        return fail(StoreError::BadArgument);
    const StoreHandle::GroupEntries* live = handle->liveEntries(group);
    *count = live == nullptr ? 0 : live->count;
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
    // A zero buffer size is a bad argument.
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
    // Counts the raw directory, deleted entries included.
    return handle == nullptr ? 0 : static_cast<uint32_t>(handle->directory.size());
}

const StoreDirectoryEntry* storeEntryAt(const StoreHandle* handle, uint32_t index) {
    if (handle == nullptr || index >= handle->directory.size())
        return nullptr;
    // Points into the handle's directory and is valid until the handle is closed.
    return &handle->directory[index];
}

void storeSetCommitFault(StoreCommitFault fault) {
    // Arms one fault for the next commit step that matches it; firing clears it.
    commitFault.store(fault);
}
