// The store library over plain (unenciphered) fixtures: header check, name
// rules, lookups, buffer rules and damaged files.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/store/store_file.h"
#include "engine/store/store_writer.h"
#include "tests/native/store/store_test_util.h"

using namespace store_test;

// The allocations of this program are counted while a test asks for it.
namespace {
// Shared by the replaced operators below. Relaxed order is enough, since only the total is read,
// and only after counting stops.
std::atomic<bool> countAllocations{false};
std::atomic<size_t> allocations{0};
} // namespace

namespace {
// malloc(0) may return null, which operator new would treat as failure, so a zero size is
// allocated as 1 byte.
void* counted(size_t size) noexcept {
    if (countAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

// Replaces the global operator new for the whole test program, so the store library's allocations
// and gtest's own pass through counted. A null result throws bad_alloc, as operator new must.
void* operator new(size_t size) {
    if (void* p = counted(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return counted(size);
}
// Every allocation comes from malloc in counted, so every delete form frees with free.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

// Deleter that closes with discard (true), so no test ever commits a change.
struct CloseStore {
    void operator()(StoreHandle* handle) const { storeClose(handle, true); }
};
using Store = std::unique_ptr<StoreHandle, CloseStore>;

// memcpy writes in host byte order at any offset, aligned or not.
void put32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
    std::memcpy(image.data() + offset, &value, sizeof value);
}

uint32_t get32(const std::vector<uint8_t>& image, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, image.data() + offset, sizeof value);
    return value;
}

// Records are stored unenciphered, so tests can read and patch them at fixed offsets.
StoreWriter plainWriter() {
    StoreWriter writer;
    writer.setEncipher(false);
    return writer;
}

// info/screensaver, info/content, then three items of group 100 with the
// first of two "dup" records deleted.
std::vector<uint8_t> sampleImage() {
    StoreWriter writer = plainWriter();
    writer.add("info", "screensaver", bytesOf("title"));
    writer.add("info", "content", bytesOf("flags"));
    writer.add("100", "0", bytesOf("zero"));
    writer.add("100", "dup", bytesOf("deleted one"), true);
    writer.add("100", "dup", bytesOf("live one"));
    writer.add("100", "2", bytesOf("two"));
    writer.add("100", "DUP", bytesOf("shadowed"));
    return writer.image();
}

class StoreFileTest : public testing::Test {
protected:
    // Writes the image over the fixture file and opens it read-only. A null Store means the open
    // failed, with the reason in storeLastError().
    Store open(const std::vector<uint8_t>& image) {
        writeBytes(path_, image);
        return Store(storeOpen(path_.c_str(), true));
    }
    // The zeroed 64-byte buffer makes short text records read as C strings. A failure becomes
    // "<error N>", where N is the StoreError value.
    std::string readName(StoreHandle* store, const char* group, const char* name) {
        std::vector<char> buffer(64, '\0');
        if (!storeReadByName(store, group, name, buffer.data(),
                             static_cast<uint32_t>(buffer.size())))
            return "<error " + std::to_string(static_cast<int>(storeLastError())) + ">";
        return buffer.data();
    }
    std::string readIndex(StoreHandle* store, const char* group, uint32_t index) {
        std::vector<char> buffer(64, '\0');
        if (!storeReadByIndex(store, group, index, buffer.data(),
                              static_cast<uint32_t>(buffer.size())))
            return "<error " + std::to_string(static_cast<int>(storeLastError())) + ">";
        return buffer.data();
    }

    TempDir dir_;
    std::string path_ = dir_.file("sample.ibx");
};

// The five magic letters compare ignoring case, and bytes 5 to 7 are not checked. In the word at
// offset 8 only the high half must be 0x0060.
TEST_F(StoreFileTest, HeaderCheck) {
    struct Case {
        const char* magic;
        uint32_t formatWord;
        bool opens;
    } cases[] = {
        {"mstor", 0x00600061, true},
        {"MSTOR", 0x00600000, true}, // case and the low half are ignored
        {"MsToR", 0x0060FFFF, true},
        {"mstor", 0x00610061, false}, // another directory-entry size
        {"mstoq", 0x00600061, false},
        {"xstor", 0x00600061, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = sampleImage();
        std::memcpy(image.data(), c.magic, 5);
        image[5] = 'x'; // bytes 5 to 7 are ignored
        put32(image, 8, c.formatWord);
        Store store = open(image);
        EXPECT_EQ(store != nullptr, c.opens) << c.magic << " " << std::hex << c.formatWord;
        if (!c.opens) {
            EXPECT_EQ(storeLastError(), StoreError::NotAStore);
        }
    }
}

// A missing file fails in both modes. Update mode must not leave a working copy when it cannot
// open.
TEST_F(StoreFileTest, OpenFailures) {
    EXPECT_EQ(storeOpen(nullptr, true), nullptr);
    EXPECT_EQ(storeLastError(), StoreError::BadArgument);
    EXPECT_EQ(storeOpen(dir_.file("missing.ibx").c_str(), true), nullptr);
    EXPECT_EQ(storeLastError(), StoreError::CannotOpen);
    EXPECT_EQ(storeOpen(dir_.file("missing.ibx").c_str(), false), nullptr);
    EXPECT_EQ(storeLastError(), StoreError::CannotOpen);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing.ibx.tmp")));
    EXPECT_FALSE(storeClose(nullptr, false));
    EXPECT_EQ(storeLastError(), StoreError::BadArgument);
}

// Group and name both compare ignoring case. Deleted entries are skipped, and the first live match
// in directory order wins, so "Dup" finds "live one" and not "shadowed".
TEST_F(StoreFileTest, LookupsByName) {
    Store store = open(sampleImage());
    ASSERT_TRUE(store);
    struct Case {
        const char* group;
        const char* name;
        const char* expected;
    } cases[] = {
        {"info", "screensaver", "title"},
        {"INFO", "ScreenSaver", "title"}, // names compare ignoring case
        {"100", "dup", "live one"},       // the deleted entry is invisible
        {"100", "Dup", "live one"},       // first live match in directory order
        {"100", "1", "<error 11>"},
        {"info", "", "<error 11>"},
        {"101", "0", "<error 11>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readName(store.get(), c.group, c.name), c.expected) << c.group << "/" << c.name;
}

// Indices count only live entries, in directory order: index 1 is "live one", 8 bytes. Index 4,
// equal to the count, is not found. An unknown group counts 0 and succeeds.
TEST_F(StoreFileTest, LookupsByIndexAndCount) {
    Store store = open(sampleImage());
    ASSERT_TRUE(store);
    uint32_t count = 99;
    ASSERT_TRUE(storeCountGroup(store.get(), "100", &count));
    EXPECT_EQ(count, 4u); // the deleted entry does not count
    const char* expected[] = {"zero", "live one", "two", "shadowed"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(readIndex(store.get(), "100", i), expected[i]);
    EXPECT_EQ(readIndex(store.get(), "100", 4), "<error 11>");
    ASSERT_TRUE(storeCountGroup(store.get(), "nothing", &count));
    EXPECT_EQ(count, 0u);

    uint32_t size = 0;
    ASSERT_TRUE(storeSizeByIndex(store.get(), "100", 1, &size));
    EXPECT_EQ(size, 8u);
    ASSERT_TRUE(storeSizeByName(store.get(), "INFO", "content", &size));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(storeSizeByName(store.get(), "info", "nothing", &size));
    EXPECT_EQ(storeLastError(), StoreError::NotFound);
}

// 40-character names are accepted and 41 are refused by the writer. Every lookup refuses them too,
// but only the last call's error is checked.
TEST_F(StoreFileTest, NameLengthRule) {
    const std::string name40(40, 'n');
    const std::string name41(41, 'n');
    StoreWriter writer = plainWriter();
    ASSERT_TRUE(writer.add(name40, name40, bytesOf("forty")));
    EXPECT_FALSE(writer.add(name41, "x", bytesOf("no")));
    Store store = open(writer.image());
    ASSERT_TRUE(store);
    EXPECT_EQ(readName(store.get(), name40.c_str(), name40.c_str()), "forty");
    EXPECT_EQ(readIndex(store.get(), name40.c_str(), 0), "forty");

    char buffer[8];
    uint32_t value = 0;
    const char* n41 = name41.c_str();
    const bool results[] = {
        storeCountGroup(store.get(), n41, &value),
        storeSizeByName(store.get(), n41, "x", &value),
        storeSizeByName(store.get(), "x", n41, &value),
        storeSizeByIndex(store.get(), n41, 0, &value),
        storeReadByName(store.get(), n41, "x", buffer, sizeof buffer),
        storeReadByName(store.get(), "x", n41, buffer, sizeof buffer),
        storeReadByIndex(store.get(), n41, 0, buffer, sizeof buffer),
    };
    for (bool result : results)
        EXPECT_FALSE(result);
    EXPECT_EQ(storeLastError(), StoreError::BadArgument);
}

// Null handles, names, out pointers and buffers, and a zero buffer size, each give BadArgument.
TEST_F(StoreFileTest, BadArguments) {
    Store store = open(sampleImage());
    ASSERT_TRUE(store);
    char buffer[8];
    uint32_t value = 0;
    const bool results[] = {
        storeCountGroup(nullptr, "100", &value),
        storeCountGroup(store.get(), nullptr, &value),
        storeCountGroup(store.get(), "100", nullptr),
        storeSizeByName(store.get(), "info", nullptr, &value),
        storeSizeByIndex(store.get(), "100", 0, nullptr),
        storeReadByName(store.get(), "100", "0", nullptr, 8),
        storeReadByName(store.get(), "100", "0", buffer, 0),
        storeReadByIndex(nullptr, "100", 0, buffer, sizeof buffer),
    };
    for (bool result : results) {
        EXPECT_FALSE(result);
        EXPECT_EQ(storeLastError(), StoreError::BadArgument);
    }
}

// 4 and 7 bytes are too small for 5- and 8-byte records, and a refused read writes nothing.
TEST_F(StoreFileTest, BufferSizes) {
    Store store = open(sampleImage());
    ASSERT_TRUE(store);
    // "title" is 5 bytes: 4 is too small and leaves the buffer as it was.
    std::vector<uint8_t> buffer(8, 0xEE);
    EXPECT_FALSE(storeReadByName(store.get(), "info", "screensaver", buffer.data(), 4));
    EXPECT_EQ(storeLastError(), StoreError::BufferTooSmall);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
    EXPECT_FALSE(storeReadByIndex(store.get(), "100", 1, buffer.data(), 7));
    EXPECT_EQ(storeLastError(), StoreError::BufferTooSmall);
    EXPECT_EQ(buffer, std::vector<uint8_t>(8, 0xEE));
    // A larger buffer is filled only up to the record's size.
    ASSERT_TRUE(storeReadByName(store.get(), "info", "screensaver", buffer.data(), 8));
    EXPECT_EQ(buffer, (std::vector<uint8_t>{'t', 'i', 't', 'l', 'e', 0xEE, 0xEE, 0xEE}));
    // An exact-size buffer is enough, and a successful call sets the last error back to None.
    ASSERT_TRUE(storeReadByName(store.get(), "info", "screensaver", buffer.data(), 5));
    EXPECT_EQ(storeLastError(), StoreError::None);
}

// With an empty directory, counts succeed with 0 and every lookup gives NotFound.
TEST_F(StoreFileTest, ZeroEntries) {
    Store store = open(plainWriter().image());
    ASSERT_TRUE(store);
    EXPECT_EQ(storeEntryCount(store.get()), 0u);
    uint32_t value = 7;
    ASSERT_TRUE(storeCountGroup(store.get(), "100", &value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(readName(store.get(), "info", "content"), "<error 11>");
    EXPECT_EQ(readIndex(store.get(), "100", 0), "<error 11>");
    EXPECT_FALSE(storeSizeByIndex(store.get(), "100", 0, &value));
    EXPECT_EQ(storeLastError(), StoreError::NotFound);
}

// Damaged files: each mutation of the sample, what opening gives, and what
// reading info/screensaver (the first record) gives.
TEST_F(StoreFileTest, DamagedFiles) {
    // The header's word at 12 gives the directory offset. The directory holds a 4-byte count, then
    // the entries, so the first entry starts 4 bytes later.
    const std::vector<uint8_t> sample = sampleImage();
    const uint32_t directory = get32(sample, 12);
    // In an entry, the record offset sits at byte 84 and the size at byte 88. The record header at
    // 16 holds the group name first, the record name from byte 40, and its own size at byte 84.
    const size_t firstEntry = directory + 4;
    struct Case {
        const char* what;
        void (*mutate)(std::vector<uint8_t>&, uint32_t directory, size_t firstEntry);
        StoreError open;
        StoreError read;
    } cases[] = {
        {"shorter than a header", [](auto& i, uint32_t, size_t) { i.resize(10); },
         StoreError::ReadFailed, StoreError::None},
        {"directory past the end", [](auto& i, uint32_t, size_t) { put32(i, 12, 0xFFFFFFF0); },
         StoreError::ReadFailed, StoreError::None},
        {"count at the very end",
         [](auto& i, uint32_t, size_t) { put32(i, 12, static_cast<uint32_t>(i.size() - 2)); },
         StoreError::ReadFailed, StoreError::None},
        {"huge entry count", [](auto& i, uint32_t d, size_t) { put32(i, d, 0xFFFFFFFF); },
         StoreError::ReadFailed, StoreError::None},
        {"one entry too many", [](auto& i, uint32_t d, size_t) { put32(i, d, get32(i, d) + 1); },
         StoreError::ReadFailed, StoreError::None},
        {"truncated directory", [](auto& i, uint32_t, size_t) { i.pop_back(); },
         StoreError::ReadFailed, StoreError::None},
        {"record offset past the end",
         [](auto& i, uint32_t, size_t e) { put32(i, e + 84, 0xFFFFFF00); }, StoreError::None,
         StoreError::ReadFailed},
        {"record header cut by the end",
         [](auto& i, uint32_t, size_t e) {
             // The header starts 40 bytes before the end, so the file ends partway through it.
             put32(i, e + 84, static_cast<uint32_t>(i.size() - 40));
         },
         StoreError::None, StoreError::ReadFailed},
        {"record size past the end",
         [](auto& i, uint32_t, size_t) { put32(i, 16 + 84, 0x7FFFFFFF); }, StoreError::None,
         StoreError::BufferTooSmall},
        // The directory entry says 5 bytes: what callers allocate and expect.
        {"header size smaller than the entry's",
         [](auto& i, uint32_t, size_t) { put32(i, 16 + 84, 3); }, StoreError::None,
         StoreError::ReadFailed},
        {"header size larger than the entry's",
         [](auto& i, uint32_t, size_t) { put32(i, 16 + 84, 9); }, StoreError::None,
         StoreError::ReadFailed},
        {"header names another record", [](auto& i, uint32_t, size_t) { i[16 + 41] = 'X'; },
         StoreError::None, StoreError::NotFound},
        {"header names another group",
         [](auto& i, uint32_t, size_t) { std::memcpy(&i[16], "infx", 4); }, StoreError::None,
         StoreError::NotFound},
        {"header name differs only in case",
         [](auto& i, uint32_t, size_t) { std::memcpy(&i[16], "INFO", 4); }, StoreError::None,
         StoreError::None},
        {"entry name without terminator",
         [](auto& i, uint32_t, size_t e) { std::memset(&i[e], 'g', 82); }, StoreError::None,
         StoreError::NotFound},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = sample;
        c.mutate(image, directory, firstEntry);
        Store store = open(image);
        // The first six cases damage the header or directory, and opening fails. The rest damage
        // only the first record, which fails on read while group 100 stays readable.
        if (c.open != StoreError::None) {
            EXPECT_FALSE(store) << c.what;
            EXPECT_EQ(storeLastError(), c.open) << c.what;
            continue;
        }
        ASSERT_TRUE(store) << c.what;
        std::vector<uint8_t> buffer(1024);
        const bool ok = storeReadByName(store.get(), "info", "screensaver", buffer.data(), 1024);
        EXPECT_EQ(ok, c.read == StoreError::None) << c.what;
        EXPECT_EQ(storeLastError(), c.read) << c.what;
        // The other records stay readable.
        EXPECT_EQ(readName(store.get(), "100", "2"), "two") << c.what;
    }
}

// The size lookups are what callers allocate by: a directory entry whose
// record would run past the end of the file gives no size at all.
TEST_F(StoreFileTest, SizesClaimedPastTheEndAreRefused) {
    // A size is given only if offset + header + size fits in the file. The wrapping case shows the
    // sum must not be taken in 32 bits: 0xFFFFFFF0 + 0x20 would wrap to 0x10.
    const std::vector<uint8_t> sample = sampleImage();
    const size_t firstEntry = get32(sample, 12) + 4;
    const auto fileSize = static_cast<uint32_t>(sample.size());
    constexpr uint32_t kHeader = sizeof(RecordHeader);
    struct Case {
        const char* what;
        uint32_t offset; // of the first record (info/screensaver)
        uint32_t size;
        bool sized;
    } cases[] = {
        {"as written", 16, 5, true},
        {"up to the last byte of the file", 16, fileSize - 16 - kHeader, true},
        {"one byte past the end", 16, fileSize - 16 - kHeader + 1, false},
        {"a gigabyte", 16, 1u << 30, false},
        {"just under 4 GiB", 16, 0xFFFFFFFF, false},
        {"offset and size wrap in 32 bits", 0xFFFFFFF0, 0x20, false},
        {"header fits, data does not", fileSize - kHeader, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = sample;
        // Patches the first directory entry's record offset and size.
        put32(image, firstEntry + 84, c.offset);
        put32(image, firstEntry + 88, c.size);
        Store store = open(image);
        ASSERT_TRUE(store) << c.what;
        uint32_t size = 0;
        EXPECT_EQ(storeSizeByName(store.get(), "info", "screensaver", &size), c.sized) << c.what;
        EXPECT_EQ(storeLastError(), c.sized ? StoreError::None : StoreError::ReadFailed) << c.what;
        if (c.sized) {
            EXPECT_EQ(size, c.size) << c.what;
        }
        size = 0;
        EXPECT_EQ(storeSizeByIndex(store.get(), "info", 0, &size), c.sized) << c.what;
        // The other records keep their sizes.
        EXPECT_TRUE(storeSizeByName(store.get(), "100", "2", &size)) << c.what;
        EXPECT_EQ(size, 3u) << c.what;
    }
}

// The 8192-byte buffer holds the claimed 4096, so the failure is ReadFailed rather than
// BufferTooSmall.
TEST_F(StoreFileTest, RecordSizePastTheEndWithLargeBuffer) {
    std::vector<uint8_t> image = sampleImage();
    put32(image, 16 + 84, 4096); // the first record claims more than the file holds
    Store store = open(image);
    ASSERT_TRUE(store);
    std::vector<uint8_t> buffer(8192, 0xAB);
    EXPECT_FALSE(storeReadByName(store.get(), "info", "screensaver", buffer.data(), 8192));
    EXPECT_EQ(storeLastError(), StoreError::ReadFailed);
}

} // namespace

namespace {

// The lookup index must give exactly what a linear scan of the directory
// gives: first live match in directory order, names ignoring case, deleted
// entries invisible. Random stores with many clashing names, fixed seeds.
struct ScanRecord {
    // The model of one written record in write order, with lower-cased copies made once for the
    // scans.
    std::string group, name;
    bool deleted;
    std::string data;
    std::string lowGroup, lowName; // lower-cased, for the scan
};

// Characters go through unsigned char, because passing a negative char to tolower is undefined.
std::string lowerText(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Reference lookup: the first record in write order that is live and matches both names ignoring
// case.
const ScanRecord* scanByName(const std::vector<ScanRecord>& records, const std::string& group,
                             const std::string& name) {
    const std::string lowGroup = lowerText(group), lowName = lowerText(name);
    for (const ScanRecord& r : records)
        if (!r.deleted && r.lowGroup == lowGroup && r.lowName == lowName)
            return &r;
    return nullptr;
}

// The live records of a group in write order. Position i here is what index i must return.
std::vector<const ScanRecord*> scanGroup(const std::vector<ScanRecord>& records,
                                         const std::string& group) {
    std::vector<const ScanRecord*> live;
    const std::string lowGroup = lowerText(group);
    for (const ScanRecord& r : records)
        if (!r.deleted && r.lowGroup == lowGroup)
            live.push_back(&r);
    return live;
}

// Names of one case: the fixed ones, then "gN" / "nN" in changing case.
std::vector<std::string> caseNames(std::vector<std::string> fixed, const char* stem, int extra) {
    // Even i gives the lower-cased stem and odd i the stem as given, with suffix i / 2, so "g0",
    // "G0", "g1", "G1" each repeat a number in two cases.
    for (int i = 0; i < extra; ++i)
        fixed.push_back((i % 2 ? std::string(stem) : lowerText(stem)) + std::to_string(i / 2));
    return fixed;
}

// About one record in three is deleted (random() % 3 == 0). Clashing names then hide and reveal
// one another across the directory.
TEST_F(StoreFileTest, IndexEqualsLinearScan) {
    // A small store with many clashes, and larger ones whose index tables
    // wrap around and hold many groups.
    const struct {
        int records;
        int extraGroups, extraNames;
        uint32_t seeds;
    } cases[] = {{40, 0, 0, 20}, {2000, 60, 500, 2}, {1500, 700, 4, 2}};
    for (const auto& c : cases) {
        const std::vector<std::string> groups =
            caseNames({"100", "info", "INFO", "Info", "103"}, "G", c.extraGroups);
        const std::vector<std::string> names =
            caseNames({"0", "1", "2", "a", "A", "content"}, "N", c.extraNames);
        for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
            SCOPED_TRACE(std::to_string(c.records) + " records, seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::vector<ScanRecord> records;
            StoreWriter writer = plainWriter();
            for (int i = 0; i < c.records; ++i) {
                // Within a braced list the three random() calls run left to right, so each seed
                // always builds the same store.
                ScanRecord r{groups[random() % groups.size()],
                             names[random() % names.size()],
                             random() % 3 == 0,
                             "record " + std::to_string(i),
                             "",
                             ""};
                r.lowGroup = lowerText(r.group);
                r.lowName = lowerText(r.name);
                writer.add(r.group, r.name, bytesOf(r.data), r.deleted);
                records.push_back(r);
            }
            Store store = open(writer.image());
            ASSERT_TRUE(store);
            for (const std::string& group : groups) {
                const std::vector<const ScanRecord*> live = scanGroup(records, group);
                uint32_t count = 0;
                ASSERT_TRUE(storeCountGroup(store.get(), group.c_str(), &count));
                ASSERT_EQ(count, live.size()) << group;
                // Runs to live.size() inclusive, so the first index past the group must give not
                // found.
                for (uint32_t i = 0; i <= live.size(); ++i)
                    ASSERT_EQ(readIndex(store.get(), group.c_str(), i),
                              i < live.size() ? live[i]->data : "<error 11>")
                        << group << " " << i;
                // Names in every group of the small store, in the fixed groups
                // and one other of the larger ones.
                if (c.records > 40 && lowerText(group)[0] == 'g' && group != "G1")
                    continue;
                for (const std::string& name : names) {
                    const ScanRecord* found = scanByName(records, group, name);
                    ASSERT_EQ(readName(store.get(), group.c_str(), name.c_str()),
                              found ? found->data : "<error 11>")
                        << group << "/" << name;
                }
            }
        }
    }
}

// Opening costs a few allocations whatever the number of entries: under
// Wine every allocation is a call into its heap, whose cost grows with what
// the process held before.
TEST_F(StoreFileTest, OpeningAllocatesAFewBlocksWhateverTheEntries) {
    // 20000 entries in two groups.
    StoreWriter writer = plainWriter();
    for (int i = 0; i < 10000; ++i) {
        writer.add("100", std::to_string(i), bytesOf("item " + std::to_string(i)));
        writer.add("103", std::to_string(i), bytesOf("information"));
    }
    writeBytes(path_, writer.image());
    // Counting covers the open, a count, two lookups and the 64-byte buffer made in between.
    allocations = 0;
    countAllocations = true;
    StoreHandle* store = storeOpen(path_.c_str(), true);
    uint32_t count = 0;
    const bool counted = storeCountGroup(store, "100", &count);
    std::vector<char> buffer(64, '\0');
    const bool read = storeReadByIndex(store, "100", 9999, buffer.data(), 64) &&
                      storeReadByName(store, "103", "5000", buffer.data(), 64);
    countAllocations = false;
    // Checked only after counting stops, so gtest's own allocations on failure are not counted.
    ASSERT_NE(store, nullptr);
    storeClose(store, true);
    EXPECT_TRUE(counted);
    EXPECT_EQ(count, 10000u);
    EXPECT_TRUE(read);
    // The limit is far below the 20000 entries, so opening and looking up cannot allocate per
    // entry.
    EXPECT_LE(allocations.load(), 32u);
}

} // namespace
