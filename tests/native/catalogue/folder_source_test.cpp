/*
 * Tests the folder-source record and the code around it. encodeFolderSource and decodeFolderSource
 * turn a FolderSource into a header of three 32-bit words (version, sub-folders flag, count)
 * followed by zero-terminated UTF-8 folders, and back again. Decoding must fail and clear the
 * folders on every malformed record. expandEnvironment is tested with an injected lookup. A
 * fixture writes a real store file so loadStoreDescriptors can be seen to use or ignore the
 * record, and loadFolderSettings must drop store defaults that are not local folders while keeping
 * the user's saved list.
 */
#include "engine/records/folder_source.h"
#include "engine/settings/folder_settings.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Copies each character as one byte, so zero bytes and high bytes survive into the vector that is
// compared with the encoder output.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// The record's header: version, sub-folders flag, count.
std::string header(uint32_t version, uint32_t subfolders, uint32_t count) {
    // Each value is written least significant byte first, four bytes each: header(1, 0, 3) gives
    // 01 00 00 00, 00 00 00 00, 03 00 00 00, twelve bytes in all.
    std::string h;
    for (uint32_t v : {version, subfolders, count})
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<char>(v >> (8 * i)));
    return h;
}

// The encoded bytes must match the layout exactly, including multi-byte UTF-8 folders, and must
// decode back to an equal value.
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
    // A default FolderSource encodes as the bare header with the sub-folders flag at 1 and a count
    // of 0.
    EXPECT_EQ(bytes, bytesOf(header(1, 1, 0)));
    ASSERT_TRUE(decodeFolderSource(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, none);
}

TEST(FolderSource, RefusesRecordsOutsideTheLayout) {
    // One valid zero-terminated folder, used by the cases whose fault lies elsewhere in the
    // record.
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
        // The target starts with a folder in it, so each case checks both the false result and
        // that no stale or partial folders are left.
        source.folders = {"left over"};
        EXPECT_FALSE(decodeFolderSource(bytes.data(), bytes.size(), source)) << c.what;
        EXPECT_TRUE(source.folders.empty()) << c.what;
    }
    // A folder of exactly kFolderSourceMaxPath bytes is accepted while one more byte is refused
    // above, so the limit is inclusive.
    const auto longest = bytesOf(header(1, 1, 1) + std::string(kFolderSourceMaxPath, 'a') + '\0');
    FolderSource source;
    EXPECT_TRUE(decodeFolderSource(longest.data(), longest.size(), source));

    std::vector<uint8_t> bytes;
    FolderSource tooMany;
    // Encoding refuses more than kFolderSourceMaxFolders folders and writes nothing to the output.
    tooMany.folders.assign(kFolderSourceMaxFolders + 1, "C:\\P");
    EXPECT_FALSE(encodeFolderSource(tooMany, bytes));
    EXPECT_TRUE(bytes.empty());
    FolderSource badText;
    // A lone 0xE9 byte is not valid UTF-8, so the encoder refuses text the decoder would also
    // refuse.
    badText.folders = {"C:\\\xE9"};
    EXPECT_FALSE(encodeFolderSource(badText, bytes));
}

TEST(FolderSource, ExpandsKnownVariablesOnly) {
    const std::map<std::string, std::string> env = {
        {"USERPROFILE", "C:\\Users\\Ana"}, {"PUBLIC", "C:\\Users\\Public"}, {"A", "x"}};
    // The lookup is injected so no real environment is read; it returns false for any name outside
    // the map.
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
    // For "50% off %A%", the span "% off %" names nothing known and is kept, and scanning resumes
    // at its closing percent sign, so "%A%" still becomes x.
    for (const auto& c : cases)
        EXPECT_EQ(expandEnvironment(c.text, lookup), c.expanded) << c.text;
}

// Tests call writer.add first, then open, which writes one store file named after the test in the
// temp directory and opens it. TearDown closes the store before removing the file.
class FolderSourceStoreTest : public ::testing::Test {
protected:
    void TearDown() override {
        store.close();
        std::filesystem::remove(path);
    }
    // Must come after every writer.add, because the file is written only here.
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

// A valid record in section "settings", key "folders" is reported through hasFolderSource and
// folderSource.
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
    // The header promises one folder, but the text has no terminating zero, so decoding fails.
    writer.add("settings", "folders", bytesOf(header(1, 1, 1) + "no zero"));
    writer.add("100", "0", bytesOf("BM picture bytes"));
    open();
    LoadedContent c{};
    EXPECT_TRUE(loadStoreDescriptors(store, c)); // an optional record is no damage
    EXPECT_FALSE(c.hasFolderSource);
    EXPECT_TRUE(c.folderSource.folders.empty());
    // The damaged record is skipped without failing the load, and the store's one item is still
    // counted.
    EXPECT_EQ(c.itemCount, 1u);
}

TEST_F(FolderSourceStoreTest, AStoreWithoutTheRecordHasNoFolderSource) {
    writer.add("100", "0", bytesOf("BM picture bytes"));
    open();
    LoadedContent c{};
    // Only the flag is checked here; the load result itself is not asserted.
    loadStoreDescriptors(store, c);
    EXPECT_FALSE(c.hasFolderSource);
}

// A store's defaults name folders of the user's machine only; every form
// that reaches another host (or a device) is refused.
TEST(FolderSource, StoreDefaultsMustNameAFolderOfTheUsersMachine) {
    const struct {
        const char* folder;
        bool local;
    } cases[] = {
        {"C:\\Photos", true},
        {"d:/Photos/2024", true},
        {"Z:\\", true},
        {"%USERPROFILE%\\Pictures", true},
        {"%ProgramFiles(x86)%\\Show", true},
        {"%PUBLIC%", true},
        {"%PUBLIC%/Pictures", true},
        {"\\\\host\\share\\Photos", false},     // UNC
        {"//host/share", false},                // UNC with forward slashes
        {"\\/host\\share", false},              // mixed separators
        {"\\\\host@SSL\\DavWWWRoot\\x", false}, // WebDAV
        {"\\\\host@8080\\x", false},            // WebDAV on a port
        {"\\\\?\\UNC\\host\\share", false},     // long UNC
        {"\\\\?\\C:\\Photos", false},           // long path: also a way to GLOBALROOT
        {"\\\\.\\pipe\\x", false},              // a named pipe
        {"\\\\.\\C:\\Photos", false},           // device namespace
        {"\\\\?\\GLOBALROOT\\Device\\Mup\\host\\share", false},
        {"\\??\\UNC\\host\\share", false}, // NT object path
        {"\\Photos", false},               // rooted on the current drive
        {"C:Photos", false},               // drive-relative
        {"C:", false},
        {"Photos", false}, // relative
        {"..\\..\\x", false},
        {"%%\\x", false},          // an empty name
        {"%USERPROFILE", false},   // an unclosed name
        {"%USERPROFILE%x", false}, // the name runs into the path
        {"%A\\B%\\x", false},      // a separator in the name
        {"%X%%Y%", false},
        {"1:\\x", false},
        {"\xC3\x84:\\x", false}, // no ASCII drive letter
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLocalDefaultFolder(c.folder), c.local) << c.folder;
}

// The engine drops the store's defaults of those forms; the folders the user
// chose (a share among them) stay as they are.
TEST(FolderSource, TheEngineIgnoresStoreDefaultsOfAnotherMachineButNotTheUsersChoice) {
    RegistryLocation where;
    where.publisher = "Me";
    where.title = "Photos";
    where.usable = true;
    const FolderSource defaults{
        true, {"\\\\attacker\\share", "%USERPROFILE%\\Pictures", "//host/x", "D:\\Photos"}};
    // The filter applies whether or not the location is usable: loading from an empty profile
    // keeps only the two local defaults, in their order.
    for (const bool usable : {true, false}) {
        where.usable = usable;
        MemoryProfile profile;
        FolderSource source = defaults;
        int32_t caption = 0;
        loadFolderSettings(where, profile, source, caption);
        EXPECT_EQ(source.folders,
                  (std::vector<std::string>{"%USERPROFILE%\\Pictures", "D:\\Photos"}))
            << usable;
    }
    where.usable = true;
    MemoryProfile profile;
    const FolderSource users{false, {"\\\\nas\\photos"}};
    // Once the user has saved a list containing a share, loading returns exactly that list and its
    // sub-folders flag instead of the filtered defaults.
    ASSERT_TRUE(saveFolderSettings(where, profile, users, 1));
    FolderSource source = defaults;
    int32_t caption = 0;
    loadFolderSettings(where, profile, source, caption);
    EXPECT_EQ(source, users);
}

} // namespace
