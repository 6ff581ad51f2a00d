/*
 * Builds store files with StoreWriter, opens them through ContentStore and checks what the
 * catalogue functions read back: whole descriptor sets, damaged size claims, records of the wrong
 * size, brim-full text fields, item and resource accessors, and the registry key derived from
 * publisher and title. The CatalogueTest fixture has a fixed order: each test fills `writer` with
 * add calls, then calls open(), which writes the file and opens it; TearDown closes the store and
 * deletes the file. Records are compared byte for byte through recordBytes, so every field, not
 * just the ones set, must round-trip.
 */
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Copies the characters only, with no terminator, so a record's size is exactly the string's
// length.
std::vector<uint8_t> textBytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// True only if every byte that recordBytes yields for the value is zero; used to show that a
// record was cleared or never filled.
template <class T> bool allZero(const T& value) {
    for (uint8_t b : recordBytes(value))
        if (b != 0)
            return false;
    return true;
}

// Writes a store with the records given and opens it through ContentStore.
class CatalogueTest : public ::testing::Test {
protected:
    // The file is named after the running test so tests never share a file. The store is written
    // only here, so every writer.add must come before open(). An ASSERT failing here ends only
    // this helper, not the calling test.
    void open() {
        path_ = (std::filesystem::path(::testing::TempDir()) /
                 (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  ".ibx"))
                    .string();
        std::string error;
        ASSERT_TRUE(writer.write(path_, &error)) << error;
        ASSERT_TRUE(store.openPath(path_, true));
    }
    // path_ stays empty when open() never ran, so there is no file to delete.
    void TearDown() override {
        store.close();
        if (!path_.empty())
            std::filesystem::remove(path_);
    }

    StoreWriter writer;
    ContentStore store;
    std::string path_;
};

// Publisher and title give the key path "Software\\<publisher>\\<title>" checked at the end of
// DescriptorsLoadInFull.
ScreenSaverInfo sampleInfo() {
    ScreenSaverInfo info{};
    setFieldText(info.title, "Ocean");
    setFieldText(info.publisher, "Tidewater Media");
    setFieldText(info.certificate, "Certified");
    return info;
}

TEST_F(CatalogueTest, DescriptorsLoadInFull) {
    ScreenSaverInfo info = sampleInfo();
    ContentInfo content{1, 0, 1, 1, 0, 0, 0};
    InterfaceInfo ui{};
    ui.readMePage = 1;
    ui.optionsPage = 1;
    ui.largeThumbnails = 1;
    setFieldText(ui.webSiteAddress, "http://example.org/");
    DisplaySettings display{12, 1, 1, 0};
    CaptionSettings captions{};
    captions.location = 5;
    setFieldText(captions.faceName, "Arial");
    captions.size = 24;
    VideoSettings videos{};
    videos.rate = 1.5;
    MouseSettings mouse{2, 1};
    AllowFlags allow{};
    // Two scattered flags, the first and the twenty-third, so a shifted or truncated copy would
    // not match.
    allow.allowed[0] = allow.allowed[22] = 1;
    EffectList effects{};
    // Entry 50 sits well inside the list, so only a full-length copy reproduces it.
    effects.entries[50] = TransitionEffect{20, "Spiral In", 10, 32, 1};
    int32_t banner = 1;

    writer.add("info", "screensaver", recordBytes(info));
    writer.add("info", "content", recordBytes(content));
    writer.add("settings", "interface", recordBytes(ui));
    writer.add("settings", "default.display", recordBytes(display));
    writer.add("settings", "default.captions", recordBytes(captions));
    writer.add("settings", "default.videos", recordBytes(videos));
    writer.add("settings", "default.mouse", recordBytes(mouse));
    writer.add("settings", "banner", recordBytes(banner));
    writer.add("settings", "allow", recordBytes(allow));
    writer.add("settings", "default.effects", recordBytes(effects));
    // Read Me text runs to its first zero; longer than the ciphered head.
    std::string readMe = "{\\rtf1 " + std::string(1500, 'x') + "}";
    // The zero and the trailing "tail" are stored too; the loaded text must stop at the zero and
    // equal readMe exactly.
    std::vector<uint8_t> readMeBytes = textBytes(readMe + std::string(1, '\0') + "tail");
    writer.add("000", "019", readMeBytes);
    // Three records in group "100" make itemCount 3.
    for (int i = 0; i < 3; ++i)
        writer.add("100", std::to_string(i), textBytes("data"));
    open();

    LoadedContent loaded{};
    loadStoreDescriptors(store, loaded);
    EXPECT_EQ(recordBytes(loaded.info), recordBytes(info));
    EXPECT_EQ(recordBytes(loaded.content), recordBytes(content));
    EXPECT_EQ(recordBytes(loaded.interfaceInfo), recordBytes(ui));
    EXPECT_EQ(recordBytes(loaded.settings.display), recordBytes(display));
    EXPECT_EQ(recordBytes(loaded.settings.captions), recordBytes(captions));
    EXPECT_EQ(loaded.settings.videos.rate, 1.5);
    EXPECT_EQ(recordBytes(loaded.settings.mouse), recordBytes(mouse));
    EXPECT_EQ(recordBytes(loaded.settings.effects), recordBytes(effects));
    EXPECT_TRUE(allZero(loaded.settings.images)); // records that are missing stay zero
    EXPECT_TRUE(allZero(loaded.settings.animations));
    EXPECT_TRUE(allZero(loaded.settings.audio));
    EXPECT_EQ(loaded.bannerFlag, 1);
    EXPECT_EQ(recordBytes(loaded.allow), recordBytes(allow));
    EXPECT_EQ(loaded.itemCount, 3u);
    EXPECT_EQ(loaded.readMeText, readMe);
    EXPECT_TRUE(loaded.location.usable);
    // The location is built from the publisher and title set in sampleInfo.
    EXPECT_EQ(loaded.location.keyPath(), "Software\\Tidewater Media\\Ocean");
}

// Makes the directory entry of group/name claim `size` bytes of data.
void claimSize(std::vector<uint8_t>& image, const char* group, const char* name, uint32_t size) {
    // Reads the layout of the written image: the 4-byte value at offset 12 is the directory's
    // offset, the directory starts with a 4-byte entry count, and each entry is 96 bytes with the
    // group name at 0, the record name at 41 and the size at 88. For entry 2 the size lies at
    // directory + 4 + 192 + 88. Values are copied in native byte order.
    uint32_t directory = 0;
    uint32_t count = 0;
    std::memcpy(&directory, image.data() + 12, 4);
    std::memcpy(&count, image.data() + directory, 4);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = image.data() + directory + 4 + i * 96;
        if (std::strcmp(reinterpret_cast<char*>(entry), group) == 0 &&
            std::strcmp(reinterpret_cast<char*>(entry) + 41, name) == 0) {
            std::memcpy(entry + 88, &size, 4);
            return;
        }
    }
    // Reached only when no entry matches both names, so a mistyped case fails instead of passing
    // unchanged.
    ADD_FAILURE() << "no entry " << group << "/" << name;
}

// A record that claims more than the file holds: a damaged descriptor makes
// the whole store untrustworthy; anything else is only absent.
TEST_F(CatalogueTest, RecordsClaimingMoreThanTheFileHold) {
    struct Case {
        const char* group;
        const char* name;
        bool intact;
    } cases[] = {
        {"info", "screensaver", false},
        {"info", "content", false},
        {"settings", "interface", false},
        {"settings", "default.display", false},
        {"settings", "default.effects", false},
        {"000", "019", true},
        {"000", "022", true},
        {"100", "1", true},
        {"103", "1", true},
        {"109", "1", true},
    };
    for (const Case& c : cases) {
        // One claim far past the file and one at the 32-bit limit, where adding the claim to any
        // offset wraps around.
        for (uint32_t claim : {1u << 30, 0xFFFFFFFFu}) {
            StoreWriter w;
            // The Read Me page is turned on so that the "000/019" record is read at all.
            InterfaceInfo ui{};
            ui.readMePage = 1;
            w.add("info", "screensaver", recordBytes(sampleInfo()));
            w.add("info", "content", recordBytes(ContentInfo{}));
            w.add("settings", "interface", recordBytes(ui));
            w.add("settings", "default.display", recordBytes(DisplaySettings{}));
            w.add("settings", "default.effects", recordBytes(EffectList{}));
            w.add("000", "019", textBytes("{\\rtf1 read me}"));
            w.add("000", "022", textBytes("preview"));
            for (int i = 0; i < 3; ++i) {
                w.add("100", std::to_string(i), textBytes("data"));
                w.add("109", std::to_string(i), textBytes("thumb"));
                w.add("103", std::to_string(i), recordBytes(ItemInfo{}));
            }
            // The image is kept in memory so a directory entry can be changed before it reaches
            // the disk.
            std::vector<uint8_t> image = w.image();
            claimSize(image, c.group, c.name, claim);
            path_ = (std::filesystem::path(::testing::TempDir()) / "claims.ibx").string();
            {
                std::ofstream out(path_, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(image.data()),
                          static_cast<std::streamsize>(image.size()));
            }
            const std::string what = std::string(c.group) + "/" + c.name;
            ASSERT_TRUE(store.openPath(path_, true)) << what;
            LoadedContent loaded{};
            // Only a damaged descriptor makes loading fail; a bad item or resource record leaves
            // it true.
            EXPECT_EQ(loadStoreDescriptors(store, loaded), c.intact) << what;
            std::vector<uint8_t> data;
            // The Read Me is read only when the interface record turns its page on.
            const bool readMeAbsent = what == "000/019" || what == "settings/interface";
            EXPECT_EQ(loaded.readMeText.empty(), readMeAbsent) << what;
            // Each accessor fails only for the one record whose size was damaged; the others still
            // read.
            EXPECT_EQ(readPreviewPicture(store, data), what != "000/022") << what;
            EXPECT_EQ(readItemData(store, 1, data), what != "100/1") << what;
            EXPECT_EQ(readThumbnail(store, 1, data), what != "109/1") << what;
            ItemInfo item{};
            EXPECT_EQ(readItemInfo(store, 1, item), what != "103/1") << what;
            // The neighbours stay readable.
            EXPECT_TRUE(readItemData(store, 2, data)) << what;
            // Closing before the next round lets the file be rewritten.
            store.close();
        }
    }
}

TEST_F(CatalogueTest, EmptyStoreLeavesEverythingZero) {
    open();
    LoadedContent loaded{};
    // Stale values put in before loading must be reset by an empty store.
    loaded.itemCount = 7;
    loaded.readMeText = "stale";
    loadStoreDescriptors(store, loaded);
    EXPECT_TRUE(allZero(loaded.info));
    EXPECT_TRUE(allZero(loaded.interfaceInfo));
    EXPECT_TRUE(allZero(loaded.settings));
    EXPECT_TRUE(allZero(loaded.allow));
    EXPECT_EQ(loaded.bannerFlag, 0);
    EXPECT_EQ(loaded.itemCount, 0u);
    EXPECT_EQ(loaded.readMeText, "");
    EXPECT_FALSE(loaded.location.usable);
}

TEST_F(CatalogueTest, FixedRecordsOfAnotherSizeLeaveTheImageZero) {
    InterfaceInfo ui{};
    ui.readMePage = ui.optionsPage = ui.transitionsPage = ui.wallpaperPage = 1;
    // One byte longer than the interface record, so it must be refused whole rather than read up
    // to its usual size.
    std::vector<uint8_t> longer = recordBytes(ui);
    longer.push_back(0); // 725 bytes
    // One byte short of a content record, so it is refused like the longer one.
    std::vector<uint8_t> shorter = recordBytes(ContentInfo{1, 1, 1, 1, 1, 1, 1});
    shorter.pop_back(); // 27 bytes
    writer.add("settings", "interface", longer);
    writer.add("info", "content", shorter);
    // Two bytes where a 4-byte int32_t is expected.
    writer.add("settings", "banner", textBytes("ab"));
    writer.add("000", "019", textBytes("read me"));
    open();

    LoadedContent loaded{};
    loaded.content.hasImages = 5; // stale values are cleared
    loadStoreDescriptors(store, loaded);
    EXPECT_TRUE(allZero(loaded.interfaceInfo));
    EXPECT_TRUE(allZero(loaded.content));
    EXPECT_EQ(loaded.bannerFlag, 0);
    EXPECT_EQ(loaded.readMeText, ""); // the Read Me flag stayed off

    // Set to a nonzero value to show that a failed read leaves the output zero rather than
    // untouched.
    int32_t banner = 9;
    EXPECT_FALSE(readFixedRecord(store, "settings", "banner", banner));
    EXPECT_EQ(banner, 0);
    // A missing record fails too.
    EXPECT_FALSE(readFixedRecord(store, "settings", "missing", banner));
}

TEST_F(CatalogueTest, TextFieldsFilledToTheBrimEndInsideTheirField) {
    ScreenSaverInfo info{};
    // memset leaves no zero byte anywhere, so every text field runs to the edge of its field.
    std::memset(&info, 'x', sizeof info);
    InterfaceInfo ui{};
    std::memset(&ui, 'y', sizeof ui);
    CaptionSettings captions{};
    std::memset(captions.faceName, 'f', sizeof captions.faceName);
    EffectList effects{};
    std::memset(&effects, 'e', sizeof effects);
    writer.add("info", "screensaver", recordBytes(info));
    writer.add("settings", "interface", recordBytes(ui));
    writer.add("settings", "default.captions", recordBytes(captions));
    writer.add("settings", "default.effects", recordBytes(effects));
    open();

    LoadedContent loaded{};
    loadStoreDescriptors(store, loaded);
    // Each expected length is one less than the field's byte size: loading makes the last byte of
    // a brim-full field its terminator, so the 100-byte title yields 99 characters.
    EXPECT_EQ(fieldText(loaded.info.title), std::string(99, 'x'));
    EXPECT_EQ(fieldText(loaded.info.publisher), std::string(99, 'x'));
    EXPECT_EQ(fieldText(loaded.info.certificate), std::string(49, 'x'));
    EXPECT_EQ(fieldText(loaded.interfaceInfo.aboutTitle), std::string(99, 'y'));
    EXPECT_EQ(fieldText(loaded.interfaceInfo.aboutNotice), std::string(299, 'y'));
    EXPECT_EQ(fieldText(loaded.interfaceInfo.webSiteAddress), std::string(299, 'y'));
    EXPECT_EQ(fieldText(loaded.settings.captions.faceName), std::string(79, 'f'));
    for (const TransitionEffect& e : loaded.settings.effects.entries)
        EXPECT_EQ(fieldText(e.name), std::string(39, 'e'));
}

TEST_F(CatalogueTest, ItemsAndResourcesAreReadThroughTheAccessors) {
    // caption and link are filled without a terminator; reserved checks that a non-text field
    // survives beside them.
    ItemInfo full{};
    full.reserved = 42;
    std::memset(full.caption, 'c', sizeof full.caption); // 81 bytes, no terminator
    std::memset(full.link, 'l', sizeof full.link);
    ItemInfo second{};
    setFieldText(second.caption, std::string(80, 'k'));
    setFieldText(second.link, "http://example.org/2");
    OpeningItem opening{};
    opening.delay = 5;
    opening.videoRate = 0.5;
    // A 3000-byte item whose bytes follow i * 7 mod 256, so any byte moved, lost or left
    // enciphered breaks the match.
    std::vector<uint8_t> big(3000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i * 7);

    writer.add("100", "0", big);
    writer.add("103", "0", recordBytes(full));
    writer.add("109", "0", textBytes("thumb0"));
    writer.add("100", "1", textBytes("wmpref:clip.wmv"));
    writer.add("103", "1", recordBytes(second));
    // Nine bytes are not an ItemInfo, so reading item 2's info must fail.
    writer.add("103", "2", textBytes("too short"));
    writer.add("000", "015", textBytes("banner"));
    writer.add("000", "022", textBytes("preview"));
    writer.add("000", "033", recordBytes(opening));
    writer.add("000", "034", textBytes("opening"));
    writer.add("000", "038", textBytes("no video"));
    writer.add("000", "039", textBytes("no flash"));
    open();

    std::vector<uint8_t> data;
    EXPECT_EQ(itemDataSize(store, 0), 3000u);
    ASSERT_TRUE(readItemData(store, 0, data));
    EXPECT_EQ(data, big); // deciphered head and plain tail
    ASSERT_TRUE(readItemData(store, 1, data));
    EXPECT_EQ(data, textBytes("wmpref:clip.wmv"));
    // Item 2 has no "100" record: the read fails and empties the output.
    EXPECT_FALSE(readItemData(store, 2, data));
    EXPECT_TRUE(data.empty());

    ItemInfo info{};
    ASSERT_TRUE(readItemInfo(store, 0, info));
    EXPECT_EQ(info.reserved, 42);
    EXPECT_EQ(fieldText(info.caption), std::string(80, 'c')); // cut to its terminator
    // The 163-byte link, filled to the brim, also loses its last byte to the terminator.
    EXPECT_EQ(fieldText(info.link), std::string(162, 'l'));
    ASSERT_TRUE(readItemInfo(store, 1, info));
    // An 80-character caption fits its 81-byte field with its terminator, so nothing is cut.
    EXPECT_EQ(fieldText(info.caption), std::string(80, 'k')); // 80 characters shown whole
    EXPECT_EQ(fieldText(info.link), "http://example.org/2");
    EXPECT_FALSE(readItemInfo(store, 2, info)); // wrong size
    EXPECT_TRUE(allZero(info));
    EXPECT_FALSE(readItemInfo(store, 3, info)); // missing

    EXPECT_EQ(thumbnailSize(store, 0), 6u);
    ASSERT_TRUE(readThumbnail(store, 0, data));
    EXPECT_EQ(data, textBytes("thumb0"));
    // A missing thumbnail has size 0 and cannot be read.
    EXPECT_EQ(thumbnailSize(store, 1), 0u);
    EXPECT_FALSE(readThumbnail(store, 1, data));

    // Fixed resources live in group "000": 015 is the banner, 022 the preview, 033 the opening
    // parameters, 034 the opening data, 038 and 039 the two notices.
    EXPECT_EQ(bannerPictureSize(store), 6u);
    ASSERT_TRUE(readBannerPicture(store, data));
    EXPECT_EQ(data, textBytes("banner"));
    ASSERT_TRUE(readPreviewPicture(store, data));
    EXPECT_EQ(data, textBytes("preview"));
    OpeningItem readOpening{};
    ASSERT_TRUE(readOpeningParameters(store, readOpening));
    EXPECT_EQ(recordBytes(readOpening), recordBytes(opening));
    EXPECT_EQ(openingDataSize(store), 7u);
    ASSERT_TRUE(readOpeningData(store, data));
    EXPECT_EQ(data, textBytes("opening"));
    ASSERT_TRUE(readNotice(store, NoticeKind::VideoPlayerMissing, data));
    EXPECT_EQ(data, textBytes("no video"));
    EXPECT_EQ(noticeSize(store, NoticeKind::AnimationPlayerMissing), 8u);
    ASSERT_TRUE(readNotice(store, NoticeKind::AnimationPlayerMissing, data));
    EXPECT_EQ(data, textBytes("no flash"));
}

TEST_F(CatalogueTest, AudioTracksAreFoundByDecimalName) {
    // Added out of order, so reading track 0 shows that tracks are found by their decimal name and
    // not by their position in the store.
    writer.add("104", "1", textBytes("second"));
    writer.add("104", "0", textBytes("first"));
    open();
    EXPECT_EQ(audioTrackCount(store), 2u);
    std::vector<uint8_t> data;
    ASSERT_TRUE(readAudioTrack(store, 0, data));
    EXPECT_EQ(data, textBytes("first"));
    EXPECT_EQ(audioTrackSize(store, 1), 6u);
    // Only two tracks exist, so index 2 has no record.
    EXPECT_FALSE(readAudioTrack(store, 2, data));
}

struct LocationCase {
    const char* publisher;
    const char* title;
    bool usable;
};

TEST(RegistryLocation, EmptyOrNestedNamesAreUnusable) {
    // Empty or blank names and any backslash in either name make the location unusable; spaces
    // around a name that has other text do not.
    const LocationCase cases[] = {
        {"Tidewater", "Ocean", true},  {"", "Ocean", false},           {"Tidewater", "", false},
        {"  ", "Ocean", false},        {"Tidewater", " \t", false},    {"A\\B", "Ocean", false},
        {"Tidewater", "..\\x", false}, {"Tidewater", " Ocean ", true},
    };
    for (const LocationCase& c : cases) {
        ScreenSaverInfo info{};
        setFieldText(info.publisher, c.publisher);
        setFieldText(info.title, c.title);
        RegistryLocation where = registryLocationFor(info);
        EXPECT_EQ(where.usable, c.usable) << c.publisher << "/" << c.title;
        // keyPath is empty exactly when the location is unusable.
        EXPECT_EQ(where.keyPath().empty(), !c.usable);
    }
    // A title that fills its field to the brim stops at the field's end.
    ScreenSaverInfo info{};
    std::memset(info.title, 'T', sizeof info.title);
    setFieldText(info.publisher, "P");
    // Unlike loading, registryLocationFor reads the raw field up to its end, so all 100 bytes of a
    // title with no terminator appear.
    EXPECT_EQ(registryLocationFor(info).title, std::string(100, 'T'));
}

} // namespace
