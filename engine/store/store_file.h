#pragma once
// The store file: a flat container of named records with its directory at the
// end of the file, and the flat library that reads it.
//
// File layout (all integers little-endian):
//   StoreHeader (16 bytes) at offset 0;
//   the records back to back from offset 16, each a RecordHeader (88 bytes)
//   followed by its data;
//   the directory at the header's directory offset: a 32-bit entry count and
//   that many StoreDirectoryEntry items (96 bytes each).
//
// Every function first sets the process-wide last error to None and sets a
// code when it fails. Results are true for success and false for failure.
//
// Damaged or hostile files: nothing a file says can make the library crash,
// hang or allocate more than the file's own size. At open the directory
// offset, the entry count and the directory's extent are checked against the
// file's real size (ReadFailed when the directory does not fit). A record whose
// header or data does not lie inside the file fails to read and has no size
// (ReadFailed), so no size taken from a file can exceed the file.
// A read that returns fewer bytes than asked for is a failure (ReadFailed).
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "store layouts are little-endian memory images");

// The process-wide result code of the last store operation. Informational:
// callers test the boolean results.
enum class StoreError : int32_t {
    None = 0,
    BadArgument = 1,    // missing pointer, zero-length buffer, group or name of 41+ characters
    BufferTooSmall = 3, // the caller's buffer is smaller than the record
    OutOfMemory = 4,
    NotAStore = 5,    // header check failed
    CannotOpen = 6,   // file cannot be opened, or the working copy cannot be made
    CannotCreate = 7, // the rewritten store cannot be created (commit)
    ReadFailed = 8,   // read failed, short read, or a directory or record outside the file
    WriteFailed = 9,
    SeekFailed = 10,
    NotFound = 11,
};

inline constexpr char kStoreMagic[5] = {'m', 's', 't', 'o', 'r'};
inline constexpr uint32_t kStoreFormatWord = 0x00600061; // high half: directory-entry size
inline constexpr uint32_t kStoreEntrySize = 96;
inline constexpr size_t kStoreNameField = 41; // 40 characters and the terminating zero
inline constexpr size_t kStoreMaxNameLength = 40;

struct StoreHeader {
    char magic[8];            // "mstor" and three zero bytes; compared ignoring case
    uint32_t formatWord;      // high 16 bits must be 96
    uint32_t directoryOffset; // from the start of the file
};
static_assert(sizeof(StoreHeader) == 16);
static_assert(offsetof(StoreHeader, formatWord) == 8);
static_assert(offsetof(StoreHeader, directoryOffset) == 12);

struct RecordHeader {
    char group[kStoreNameField];
    char name[kStoreNameField];
    uint8_t reserved[2];
    uint32_t size; // bytes of data following the header
};
static_assert(sizeof(RecordHeader) == 88);
static_assert(offsetof(RecordHeader, name) == 41);
static_assert(offsetof(RecordHeader, reserved) == 82);
static_assert(offsetof(RecordHeader, size) == 84);

struct StoreDirectoryEntry {
    char group[kStoreNameField];
    char name[kStoreNameField];
    uint8_t reserved[2];
    uint32_t offset;  // of the record's RecordHeader from the start of the file
    uint32_t size;    // of the record's data
    uint32_t deleted; // non-zero: the record is deleted
};
static_assert(sizeof(StoreDirectoryEntry) == kStoreEntrySize);
static_assert(offsetof(StoreDirectoryEntry, name) == 41);
static_assert(offsetof(StoreDirectoryEntry, reserved) == 82);
static_assert(offsetof(StoreDirectoryEntry, offset) == 84);
static_assert(offsetof(StoreDirectoryEntry, size) == 88);
static_assert(offsetof(StoreDirectoryEntry, deleted) == 92);

// One open store: path, working copy (update mode), file, directory and the
// lookup index. Owned by the caller between storeOpen and storeClose.
struct StoreHandle;

// Opens a store. Read-only mode reads the file in place. Update mode copies it
// to a working copy (path + ".tmp") and works on that; storeClose either
// discards the working copy or writes the store back compacted.
StoreHandle* storeOpen(const char* path, bool readOnly);

// Closes and frees the handle in every case. In update mode without discard
// the store file is rewritten from the working copy, deleted entries dropped.
// The rewritten store is written to a third file (path + ".new"), flushed and
// then moved over the store file, so a failed commit leaves the store file as
// it was and keeps the working copy; a successful one removes the working copy.
bool storeClose(StoreHandle* handle, bool discard);

// Lookups: names compare ignoring (ASCII) case; deleted entries are invisible;
// by name finds the first live match in directory order, by index the
// index-th (from 0) live entry of the group. A size is given only for a record
// whose header and data, as the directory describes them, lie inside the file
// (otherwise ReadFailed): a caller may allocate the size it is given.
bool storeCountGroup(const StoreHandle* handle, const char* group, uint32_t* count);
bool storeSizeByName(const StoreHandle* handle, const char* group, const char* name,
                     uint32_t* size);
bool storeSizeByIndex(const StoreHandle* handle, const char* group, uint32_t index, uint32_t* size);

// Reads a record's data into the buffer. The buffer must hold the record's
// size (from its header); a smaller buffer gives BufferTooSmall and is left
// untouched. A larger buffer is filled only up to the record's size. A
// header whose size differs from the directory entry's is damage (ReadFailed).
bool storeReadByName(StoreHandle* handle, const char* group, const char* name, void* buffer,
                     uint32_t bufferSize);
bool storeReadByIndex(StoreHandle* handle, const char* group, uint32_t index, void* buffer,
                      uint32_t bufferSize);

StoreError storeLastError();

// The directory as read (deleted entries included), for tools that list or
// check a store.
uint32_t storeEntryCount(const StoreHandle* handle);
const StoreDirectoryEntry* storeEntryAt(const StoreHandle* handle, uint32_t index);

// Test hook: makes the next commit fail at the given step, to show that a
// failed commit leaves the store and the working copy intact.
enum class StoreCommitFault { None, CreateFile, CopyRecord, WriteDirectory, Replace };
void storeSetCommitFault(StoreCommitFault fault);
