// Update mode: discarding, committing (compaction) and failed commits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/store_file.h"
#include "engine/store/store_writer.h"
#include "tests/native/store/store_test_util.h"

using namespace store_test;

namespace {

// Plain records. With includeDeleted, a deleted copy sits before each live record of group 100.
// The live records and their order are the same either way, so compacting the first image must
// give the second. 103/0 is an empty record.
StoreWriter withDeleted(bool includeDeleted) {
    StoreWriter writer;
    writer.setEncipher(false);
    writer.add("info", "screensaver", bytesOf("title"));
    if (includeDeleted)
        writer.add("100", "0", bytesOf("old zero"), true);
    writer.add("100", "0", bytesOf("zero"));
    if (includeDeleted)
        writer.add("100", "1", std::vector<uint8_t>(3000, 7), true);
    writer.add("100", "1", std::vector<uint8_t>(2000, 1));
    writer.add("103", "0", {});
    return writer;
}

class StoreCommitTest : public testing::Test {
protected:
    // original_ keeps the image with its deleted records, so tests can check the file was left
    // unchanged.
    void SetUp() override {
        original_ = withDeleted(true).image();
        writeBytes(path_, original_);
    }
    // The injected fault is global. Clearing it here keeps one test's fault out of later tests.
    void TearDown() override { storeSetCommitFault(StoreCommitFault::None); }

    TempDir dir_;
    std::string path_ = dir_.file("store.ibx");
    // Update mode works on this copy beside the store.
    std::string work_ = path_ + ".tmp";
    std::vector<uint8_t> original_;
};

// Passing true to storeClose discards the changes: the store keeps its bytes and the working copy
// is removed.
TEST_F(StoreCommitTest, DiscardLeavesTheStoreAsItWas) {
    StoreHandle* store = storeOpen(path_.c_str(), false);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(std::filesystem::exists(work_));
    EXPECT_TRUE(storeClose(store, true));
    EXPECT_EQ(readBytes(path_), original_);
    EXPECT_FALSE(std::filesystem::exists(work_));
}

TEST_F(StoreCommitTest, CommitCompacts) {
    StoreHandle* store = storeOpen(path_.c_str(), false);
    ASSERT_NE(store, nullptr);
    uint32_t count = 0;
    ASSERT_TRUE(storeCountGroup(store, "100", &count));
    // Two live records. The deleted copies are not counted.
    EXPECT_EQ(count, 2u);
    ASSERT_TRUE(storeClose(store, false));
    // Deleted records vanish; the live ones lie in directory order from
    // offset 16, exactly as a freshly written store without them.
    EXPECT_EQ(readBytes(path_), withDeleted(false).image());
    EXPECT_FALSE(std::filesystem::exists(work_));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

// A store with no entries commits to exactly the same bytes.
TEST_F(StoreCommitTest, CommitOfZeroEntries) {
    StoreWriter empty;
    writeBytes(path_, empty.image());
    StoreHandle* store = storeOpen(path_.c_str(), false);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(storeClose(store, false));
    EXPECT_EQ(readBytes(path_), empty.image());
}

// Each commit step fails in turn. Both the store and its working copy must keep the original
// bytes, and no .new file may remain.
TEST_F(StoreCommitTest, FailedCommitKeepsStoreAndWorkingCopy) {
    const StoreCommitFault faults[] = {StoreCommitFault::CreateFile, StoreCommitFault::CopyRecord,
                                       StoreCommitFault::WriteDirectory, StoreCommitFault::Replace};
    for (StoreCommitFault fault : faults) {
        const int step = static_cast<int>(fault);
        StoreHandle* store = storeOpen(path_.c_str(), false);
        ASSERT_NE(store, nullptr) << step;
        storeSetCommitFault(fault);
        EXPECT_FALSE(storeClose(store, false)) << step;
        EXPECT_NE(storeLastError(), StoreError::None) << step;
        EXPECT_EQ(readBytes(path_), original_) << step;
        EXPECT_EQ(readBytes(work_), original_) << step;
        EXPECT_FALSE(std::filesystem::exists(path_ + ".new")) << step;
        // Removes the kept working copy so the next open starts without one.
        std::filesystem::remove(work_);
    }
}

TEST_F(StoreCommitTest, DamagedRecordFailsTheCommit) {
    std::vector<uint8_t> image = original_;
    // These bytes sit in the size field of the first record's header. Raising it makes the commit
    // fail on the record copy with ReadFailed, and neither file changes.
    image[16 + 84] = 0xFF; // the first record claims more data than the file holds
    image[16 + 87] = 0x7F;
    writeBytes(path_, image);
    StoreHandle* store = storeOpen(path_.c_str(), false);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(storeClose(store, false));
    EXPECT_EQ(storeLastError(), StoreError::ReadFailed);
    EXPECT_EQ(readBytes(path_), image);
    EXPECT_EQ(readBytes(work_), image);
}

} // namespace
