#include "engine/records/folder_source.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// The record's header: version, sub-folders flag, count.
std::string header(uint32_t version, uint32_t subfolders, uint32_t count) {
    std::string h;
    for (uint32_t v : {version, subfolders, count})
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(v >> (8 * i)));
    return h;
}

TEST(FolderSource, RoundTripsWithTheLayoutsBytes) {
    FolderSource source;
    source.includeSubfolders = false;
    source.folders = {"%USERPROFILE%\\Pictures", "D:\\\xCE\xA6\xCF\x89\xCF\x84\xCE\xB1",
                      "\xE7\x85\xA7\xE7\x89\x87"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodeFolderSource(source, bytes));
    const std::string expected = header(1, 0, 3) + std::string("%USERPROFILE%\\Pictures") + '\0' +
                                 "D:\\\xCE\xA6\xCF\x89\xCF\x84\xCE\xB1" + '\0' +
                                 "\xE7\x85\xA7\xE7\x89\x87" + '\0';
    EXPECT_EQ(bytes, bytesOf(expected));
    FolderSource back;
    ASSERT_TRUE(decodeFolderSource(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, source);

    FolderSource none; // no default folders: the user chooses them
    ASSERT_TRUE(encodeFolderSource(none, bytes));
    EXPECT_EQ(bytes, bytesOf(header(1, 1, 0)));
    ASSERT_TRUE(decodeFolderSource(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, none);
}

TEST(FolderSource, RefusesRecordsOutsideTheLayout) {
    const std::string one = std::string("C:\\P") + '\0';
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"shorter than the header", header(1, 1, 0).substr(0, 11)},
        {"another version", header(2, 1, 1) + one},
        {"count above the limit", header(1, 1, 65)},
        {"count larger than the folders", header(1, 1, 2) + one},
        {"folder without its zero", header(1, 1, 1) + "C:\\P"},
        {"empty folder", header(1, 1, 1) + std::string(1, '\0')},
        {"bytes after the last folder", header(1, 1, 1) + one + "x"},
        {"not UTF-8", header(1, 1, 1) + "C:\\\xE9t\xE9" + '\0'},
        {"encoded surrogate", header(1, 1, 1) + "\xED\xA0\x80" + '\0'},
        {"too long", header(1, 1, 1) + std::string(kFolderSourceMaxPath + 1, 'a') + '\0'},
    };
    for (const auto& c : cases) {
        const auto bytes = bytesOf(c.bytes);
        FolderSource source;
        source.folders = {"left over"};
        EXPECT_FALSE(decodeFolderSource(bytes.data(), bytes.size(), source)) << c.what;
        EXPECT_TRUE(source.folders.empty()) << c.what;
    }
    const auto longest = bytesOf(header(1, 1, 1) + std::string(kFolderSourceMaxPath, 'a') + '\0');
    FolderSource source;
    EXPECT_TRUE(decodeFolderSource(longest.data(), longest.size(), source));

    std::vector<uint8_t> bytes;
    FolderSource tooMany;
    tooMany.folders.assign(kFolderSourceMaxFolders + 1, "C:\\P");
    EXPECT_FALSE(encodeFolderSource(tooMany, bytes));
    EXPECT_TRUE(bytes.empty());
    FolderSource badText;
    badText.folders = {"C:\\\xE9"};
    EXPECT_FALSE(encodeFolderSource(badText, bytes));
}

TEST(FolderSource, ExpandsKnownVariablesOnly) {
    const std::map<std::string, std::string> env = {
        {"USERPROFILE", "C:\\Users\\Ana"}, {"PUBLIC", "C:\\Users\\Public"}, {"A", "x"}};
    auto lookup = [&](const std::string& name, std::string& value) {
        auto it = env.find(name);
        if (it == env.end())
            return false;
        value = it->second;
        return true;
    };
    const struct {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"%USERPROFILE%\\Pictures", "C:\\Users\\Ana\\Pictures"},
        {"%PUBLIC%\\Pictures;%USERPROFILE%", "C:\\Users\\Public\\Pictures;C:\\Users\\Ana"},
        {"D:\\Photos", "D:\\Photos"},
        {"%NOSUCH%\\Pictures", "%NOSUCH%\\Pictures"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"50% off %A%", "50% off x"},
        {"%A%%A%", "xx"},
        {"\\\\?\\C:\\%A%x", "\\\\?\\C:\\%A%x"},
        {"\\\\?\\UNC\\srv\\%USERPROFILE%", "\\\\?\\UNC\\srv\\%USERPROFILE%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandEnvironment(c.text, lookup), c.expanded) << c.text;
}

class FolderSourceStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        store.close();
        std::filesystem::remove(path);
    }
    void open() {
        path = (std::filesystem::path(::testing::TempDir()) /
                (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                 ".ibx"))
                   .string();
        std::string error;
        ASSERT_TRUE(writer.write(path, &error)) << error;
        ASSERT_TRUE(store.openPath(path, true));
    }
    StoreWriter writer;
    ContentStore store;
    std::string path;
};

TEST_F(FolderSourceStoreTest, TheCatalogueReadsTheRecordWhenItIsThere) {
    FolderSource source;
    source.folders = {"%USERPROFILE%\\Pictures"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodeFolderSource(source, bytes));
    writer.add("settings", "folders", bytes);
    open();
    LoadedContent c{};
    EXPECT_TRUE(loadStoreDescriptors(store, c));
    EXPECT_TRUE(c.hasFolderSource);
    EXPECT_EQ(c.folderSource, source);
}

TEST_F(FolderSourceStoreTest, AMissingOrDamagedRecordLeavesTheStoresOwnItems) {
    writer.add("settings", "folders", bytesOf(header(1, 1, 1) + "no zero"));
    writer.add("100", "0", bytesOf("BM picture bytes"));
    open();
    LoadedContent c{};
    EXPECT_TRUE(loadStoreDescriptors(store, c)); // an optional record is no damage
    EXPECT_FALSE(c.hasFolderSource);
    EXPECT_TRUE(c.folderSource.folders.empty());
    EXPECT_EQ(c.itemCount, 1u);
}

TEST_F(FolderSourceStoreTest, AStoreWithoutTheRecordHasNoFolderSource) {
    writer.add("100", "0", bytesOf("BM picture bytes"));
    open();
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    EXPECT_FALSE(c.hasFolderSource);
}

} // namespace
