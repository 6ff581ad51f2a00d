/*
 * Tests saving and loading a user's folder list, caption choice and folder position through an
 * in-memory profile, and checks that the profile values these calls touch are exactly
 * kProfileValues. Each save and load takes a RegistryLocation, and one left default reads and
 * writes nothing. Loads start from the store's defaults and change them only when a stored value
 * is whole and in range. NotingProfile wraps MemoryProfile to record each section and name used,
 * which the last test compares with the table.
 */
#include "engine/records/catalogue_records.h"
#include "engine/settings/folder_settings.h"
#include "engine/settings/hidden_pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// A location with publisher, title and the usable flag set; RegistryLocation{} is the unusable
// case below.
RegistryLocation usable() {
    RegistryLocation where;
    where.publisher = "Me";
    where.title = "Photos";
    where.usable = true;
    return where;
}

// The store's default folder list, kept as unexpanded text, that loads start from.
FolderSource storeDefaults() {
    FolderSource source;
    source.folders = {"%USERPROFILE%\\Pictures"};
    return source;
}

TEST(FolderSettings, TheUsersFoldersAndCaptionReplaceTheStoresAndComeBack) {
    MemoryProfile profile;
    FolderSource users;
    users.includeSubfolders = false;
    // The first folder holds bytes above 0x7F, so the stored record must carry non-ASCII text and
    // bring it back equal.
    users.folders = {"D:\\\xCE\xA6\xCF\x89\xCF\x84\xCE\xB1", "\\\\nas\\photos"};
    ASSERT_TRUE(saveFolderSettings(usable(), profile, users, 3));
    std::vector<uint8_t> stored;
    ASSERT_TRUE(profile.getBinary("Options", "Folders", stored));
    std::vector<uint8_t> record;
    ASSERT_TRUE(encodeFolderSource(users, record));
    // The profile holds exactly the bytes encodeFolderSource gives, not a layout of its own.
    EXPECT_EQ(stored, record); // the record's own layout
    EXPECT_EQ(profile.getInt("Options", "FolderCaptions", -1), 3);

    FolderSource source = storeDefaults();
    int32_t caption = 0;
    loadFolderSettings(usable(), profile, source, caption);
    EXPECT_EQ(source, users);
    EXPECT_EQ(caption, 3);
}

TEST(FolderSettings, MissingOrUnreadableValuesLeaveTheStoresDefaults) {
    const struct {
        const char* what;
        void (*store)(MemoryProfile&);
    } cases[] = {
        {"nothing stored", [](MemoryProfile&) {}},
        {"damaged folders and a caption out of range",
         [](MemoryProfile& p) {
             // This byte image does not decode and caption 5 is out of range, so both values are
             // ignored.
             const uint8_t bad[] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'x'};
             p.writeBinary("Options", "Folders", bad, sizeof bad);
             p.writeInt("Options", "FolderCaptions", 5);
         }},
        {"a caption stored as text",
         [](MemoryProfile& p) { p.writeString("Options", "FolderCaptions", "1"); }},
    };
    // Each case starts from a fresh profile; after loading, the list must still equal the defaults
    // and the caption keep its starting 2.
    for (const auto& c : cases) {
        MemoryProfile profile;
        c.store(profile);
        FolderSource source = storeDefaults();
        int32_t caption = 2;
        loadFolderSettings(usable(), profile, source, caption);
        EXPECT_EQ(source, storeDefaults()) << c.what;
        EXPECT_EQ(caption, 2) << c.what;
    }
}

TEST(FolderSettings, AnUnusableLocationReadsAndWritesNothing) {
    MemoryProfile profile;
    RegistryLocation nowhere;
    // Saving to an unusable location fails before any write, so the write counter stays 0.
    EXPECT_FALSE(saveFolderSettings(nowhere, profile, storeDefaults(), 1));
    EXPECT_EQ(profile.writes, 0);
    profile.writeInt("Options", "FolderCaptions", 1);
    FolderSource source = storeDefaults();
    int32_t caption = 0;
    // Though a caption of 1 is stored, loading leaves caption at 0.
    loadFolderSettings(nowhere, profile, source, caption);
    EXPECT_EQ(caption, 0);
}

// The position names its root by the user's text for it, so that a root that
// gives nothing in one show (an unplugged drive) cannot shift the others.
TEST(FolderSettings, TheFolderPositionComesBackByItsRootsTextAndOthersAreRefused) {
    MemoryProfile profile;
    const std::u16string path = u"2024\\\u03a6\u03c9\u03c4\u03cc\\IMG_10.jpg";
    // The root is kept as the user's text, variable and all, not as an expanded path.
    const std::string rootText = "%USERPROFILE%\\Pictures\\\xCE\xA6";
    ASSERT_TRUE(saveFolderPosition(usable(), profile, {rootText, path}));
    SavedFolderPosition loaded;
    ASSERT_TRUE(loadFolderPosition(usable(), profile, loaded));
    EXPECT_EQ(loaded.root, rootText);
    EXPECT_EQ(loaded.relative, path);

    // Saves are refused for an empty relative path, an empty root, a 1024-byte root, a path
    // holding a zero unit, a 32768-unit path and an unusable location.
    EXPECT_FALSE(saveFolderPosition(usable(), profile, {"D:\\", u""}));
    EXPECT_FALSE(saveFolderPosition(usable(), profile, {"", u"a.jpg"}));
    EXPECT_FALSE(saveFolderPosition(usable(), profile, {std::string(1024, 'r'), u"a.jpg"}));
    EXPECT_FALSE(saveFolderPosition(usable(), profile, {"D:\\", std::u16string(u"a\0b", 3)}));
    EXPECT_FALSE(saveFolderPosition(usable(), profile, {"D:\\", std::u16string(32768, u'a')}));
    EXPECT_FALSE(saveFolderPosition(RegistryLocation{}, profile, {"D:\\", u"a.jpg"}));

    const uint8_t m = 0xFF; // the mark
    const struct {
        const char* what;
        std::vector<uint8_t> stored;
    } refused[] = {
        {"an older engine's root number", {1, 0, 0, 0, 'a', 0, '.', 0, 'j', 0}},
        {"an older engine's first root", {0, 0, 0, 0, 'a', 0}},
        {"no path", {m, m, m, m, 1, 0, 0, 0, 'D'}},
        {"half a unit", {m, m, m, m, 1, 0, 0, 0, 'D', 'a', 0, 'b'}},
        {"a zero unit", {m, m, m, m, 1, 0, 0, 0, 'D', 'a', 0, 0, 0}},
        {"an empty root", {m, m, m, m, 0, 0, 0, 0, 'a', 0}},
        {"a root past the end", {m, m, m, m, 9, 0, 0, 0, 'D', 'a', 0}},
        {"a huge root length", {m, m, m, m, m, m, m, m, 'D', 'a', 0}},
        {"a root that is not UTF-8", {m, m, m, m, 1, 0, 0, 0, 0xC0, 'a', 0}},
        {"too short for a root", {m, m, m, m}},
    };
    // Each image differs from a good one in the way its text names; loading must fail and leave
    // the given position as it was.
    for (const auto& c : refused) {
        MemoryProfile bad;
        bad.writeBinary("Runtime", "FolderPosition", c.stored.data(), c.stored.size());
        // Preset values reveal any partial write by a failed load.
        SavedFolderPosition kept{"kept", u"kept"};
        EXPECT_FALSE(loadFolderPosition(usable(), bad, kept)) << c.what;
        EXPECT_EQ(kept.root, "kept") << c.what;
        EXPECT_EQ(kept.relative, u"kept") << c.what;
    }
    MemoryProfile empty;
    // With nothing stored the load reports false.
    EXPECT_FALSE(loadFolderPosition(usable(), empty, loaded));
}

// A profile that notes the section and name of every read and write.
struct NotingProfile : MemoryProfile {
    // Keys of every read and write, whether or not the value existed.
    std::set<Key> touched;
    // Each override notes the key, then forwards to MemoryProfile so values are still stored and
    // read.
    int32_t getInt(const std::string& s, const std::string& e, int32_t def) override {
        touched.insert({s, e});
        return MemoryProfile::getInt(s, e, def);
    }
    bool writeInt(const std::string& s, const std::string& e, int32_t value) override {
        touched.insert({s, e});
        return MemoryProfile::writeInt(s, e, value);
    }
    std::string getString(const std::string& s, const std::string& e,
                          const std::string& def) override {
        touched.insert({s, e});
        return MemoryProfile::getString(s, e, def);
    }
    bool writeString(const std::string& s, const std::string& e,
                     const std::string& value) override {
        touched.insert({s, e});
        return MemoryProfile::writeString(s, e, value);
    }
    bool getBinary(const std::string& s, const std::string& e, std::vector<uint8_t>& out) override {
        touched.insert({s, e});
        return MemoryProfile::getBinary(s, e, out);
    }
    bool writeBinary(const std::string& s, const std::string& e, const void* data,
                     size_t size) override {
        touched.insert({s, e});
        return MemoryProfile::writeBinary(s, e, data, size);
    }
};

// The removal of a user's settings deletes the values of kProfileValues: every
// value the engine reads or writes must be one of them, and each of them is
// one the engine keeps.
TEST(ProfileValues, TheTableNamesEveryValueTheEngineReadsOrWrites) {
    NotingProfile profile;
    const RegistryLocation where = usable();
    InterfaceInfo ui{};
    ui.optionsPage = 1;
    SaverSettings settings{};
    // Runs the save and load of user settings, runtime state, folder settings, folder position and
    // hidden pictures, so each of their keys is noted.
    ASSERT_TRUE(saveUserSettings(ui, where, profile, settings));
    loadUserSettings(ui, where, profile, settings);
    ASSERT_TRUE(saveRuntimeState(where, profile, RuntimeState{3, 4}));
    loadRuntimeState(where, profile);
    FolderSource source = storeDefaults();
    int32_t caption = 1;
    ASSERT_TRUE(saveFolderSettings(where, profile, source, caption));
    loadFolderSettings(where, profile, source, caption);
    ASSERT_TRUE(saveFolderPosition(where, profile, {"D:\\", u"a.jpg"}));
    SavedFolderPosition position;
    loadFolderPosition(where, profile, position);
    HiddenPictures hidden;
    // A hidden picture is added so saveHiddenPictures has something to write.
    ASSERT_TRUE(hidden.add(HiddenPicture{u"D:\\a.jpg", 1, 2}));
    ASSERT_TRUE(saveHiddenPictures(where, profile, hidden));
    loadHiddenPictures(where, profile, hidden);

    std::set<MemoryProfile::Key> table;
    for (const ProfileValueName& v : kProfileValues)
        EXPECT_TRUE(table.insert({v.section, v.name}).second) << v.name << " twice";
    // Touched keys must equal the table: no value used outside it, none listed but unused.
    EXPECT_EQ(profile.touched, table);
    // What was written is what the table lists, all of it.
    std::set<MemoryProfile::Key> written;
    for (const auto& [key, value] : profile.values)
        written.insert(key);
    // Every table entry must also have been written by one of the saves above, not only read.
    EXPECT_EQ(written, table);
}

} // namespace
