// ContentStore: store paths beside the engine and deciphered reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"
#include "tests/native/store/store_test_util.h"

using namespace store_test;

namespace {

// The extension after the last separator is swapped for ibx (Content) or mbx (Audio). A name
// without an extension gets one appended, and dots in folder names are left alone.
TEST(StorePathTest, DerivedFromTheModuleName) {
    struct Case {
        const char* module;
        StoreKind kind;
        const char* expected;
    } cases[] = {
        {"C:\\Windows\\System32\\Blue Lagoon.scr", StoreKind::Content,
         "C:\\Windows\\System32\\Blue Lagoon.ibx"},
        {"C:\\Windows\\System32\\Blue Lagoon.scr", StoreKind::Audio,
         "C:\\Windows\\System32\\Blue Lagoon.mbx"},
        {"D:\\My.Savers\\Sea.View.SCR", StoreKind::Content, "D:\\My.Savers\\Sea.View.ibx"},
        {"D:\\My.Savers\\NoExtension", StoreKind::Content, "D:\\My.Savers\\NoExtension.ibx"},
        {"C:saver.scr", StoreKind::Audio, "C:saver.mbx"},
        {"/home/user/saver.scr", StoreKind::Content, "/home/user/saver.ibx"},
        {"saver.scr", StoreKind::Content, "saver.ibx"},
        {"\\\\server\\share\\a.b\\c", StoreKind::Content, "\\\\server\\share\\a.b\\c.ibx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storePathForModule(c.module, c.kind), c.expected) << c.module;
}

// Bytes seed + 13 * i, wrapping at 256. Each record gets a distinct pattern that a test can
// rebuild.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

class ContentStoreTest : public testing::Test {
protected:
    // Five records in group 100 named "0" to "4" hold 300, 1000, 1700, 2400 and 3100 bytes. The
    // default writer enciphers them. A failed ASSERT here leaves SetUp only.
    void SetUp() override {
        StoreWriter writer;
        for (uint32_t i = 0; i < 5; ++i)
            writer.add("100", std::to_string(i), pattern(300 + i * 700, static_cast<uint8_t>(i)));
        writer.add("info", "content", pattern(28, 9));
        ASSERT_TRUE(writer.write(dir_.file("saver.ibx")));
    }
    TempDir dir_;
};

TEST_F(ContentStoreTest, ReadsInAnyOrderGiveThePlainBytes) {
    ContentStore store;
    // Opening by the module path saver.scr reaches saver.ibx beside it.
    ASSERT_TRUE(store.open(dir_.file("saver.scr"), StoreKind::Content, true));
    EXPECT_EQ(store.path(), dir_.file("saver.ibx"));
    uint32_t count = 0;
    ASSERT_TRUE(store.countGroup("100", count));
    ASSERT_EQ(count, 5u);
    // Record 4 is read twice, out of order, so a read cannot depend on the one before it.
    for (uint32_t i : {4u, 0u, 3u, 1u, 2u, 4u}) {
        uint32_t size = 0;
        ASSERT_TRUE(store.sizeAt("100", i, size));
        std::vector<uint8_t> data(size);
        ASSERT_TRUE(store.readRecordAt("100", i, data.data(), size));
        EXPECT_EQ(data, pattern(300 + i * 700, static_cast<uint8_t>(i))) << i;
        std::vector<uint8_t> byName(size);
        // Reading by name must give the same bytes as reading by index.
        ASSERT_TRUE(store.readRecord("100", std::to_string(i).c_str(), byName.data(), size));
        EXPECT_EQ(byName, data);
    }
}

// The record is 28 bytes and the buffer 64. The plain record must come back intact, and the tail
// must not stay all zero.
TEST_F(ContentStoreTest, DecipheredLengthFollowsTheBufferSize) {
    ContentStore store;
    ASSERT_TRUE(store.openPath(dir_.file("saver.ibx"), true));
    // A larger buffer: the record's bytes come out plain, the rest of the
    // buffer (up to 1024 bytes) is run through the cipher too.
    std::vector<uint8_t> buffer(64, 0);
    ASSERT_TRUE(store.readRecord("info", "content", buffer.data(), 64));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 28, pattern(28, 9).begin()));
    EXPECT_NE(std::vector<uint8_t>(buffer.begin() + 28, buffer.end()), std::vector<uint8_t>(36, 0));
}

// The reader's key must match the writer's to get plain bytes back. A reader with the built-in key
// still opens and reads the file, but gets other bytes.
TEST_F(ContentStoreTest, KeysMustMatch) {
    const std::vector<uint8_t> plain = pattern(50, 1);
    StoreWriter writer("another key!", "other phrase");
    writer.add("info", "content", plain);
    ASSERT_TRUE(writer.write(dir_.file("other.ibx")));
    std::vector<uint8_t> data(50);
    ContentStore matching("another key!", "other phrase");
    ASSERT_TRUE(matching.openPath(dir_.file("other.ibx"), true));
    ASSERT_TRUE(matching.readRecord("info", "content", data.data(), 50));
    EXPECT_EQ(data, plain);
    ContentStore builtIn;
    ASSERT_TRUE(builtIn.openPath(dir_.file("other.ibx"), true));
    ASSERT_TRUE(builtIn.readRecord("info", "content", data.data(), 50));
    EXPECT_NE(data, plain);
}

// Lookups fail before any open. A failed open still records the derived mbx path. close() returns
// the store to not open.
TEST_F(ContentStoreTest, ClosedAndMissingStores) {
    ContentStore store;
    uint32_t count = 0;
    EXPECT_FALSE(store.countGroup("100", count));
    EXPECT_FALSE(store.open(dir_.file("missing.scr"), StoreKind::Audio, true));
    EXPECT_EQ(store.path(), dir_.file("missing.mbx"));
    EXPECT_FALSE(store.isOpen());
    ASSERT_TRUE(store.open(dir_.file("saver.scr"), StoreKind::Content, true));
    store.close();
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.countGroup("100", count));
}

// A missing folder fails the write, and the error text names the target file.
TEST(StoreWriterTest, WriteFailureLeavesNothingBehind) {
    TempDir dir;
    StoreWriter writer;
    writer.add("info", "content", bytesOf("x"));
    std::string error;
    const std::string target = dir.file("no such folder/saver.ibx");
    EXPECT_FALSE(writer.write(target, &error));
    EXPECT_NE(error.find("saver.ibx"), std::string::npos) << error;
    // A target that is a folder cannot be replaced: the part file goes again.
    std::filesystem::create_directory(dir.file("taken.ibx"));
    std::filesystem::create_directory(dir.file("taken.ibx/inside"));
    EXPECT_FALSE(writer.write(dir.file("taken.ibx"), &error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("taken.ibx.part")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.ibx")));
}

} // namespace
