/*
 * Tests the kestrel-pack build path end to end: a JSON manifest is written into a scratch folder,
 * loaded and checked by loadManifest, and turned by buildStores into a content store (.ibx) and,
 * when the manifest lists audio, an audio store (.mbx). Those stores are then reopened with the
 * engine's readers to compare what was written. The PackBuildTest fixture gives each test its own
 * folder holding bitmaps, an RTF document, WAV tracks under other extensions and a decoy track,
 * and its build helper always writes show.json beside them so manifest paths resolve inside that
 * folder. Some tests drive the built tool through runPack and read its exit code and log. Two
 * fixture-free tests cover runInOrder's byte budget and the default effect list.
 */
#include "audio/wave_file.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"
#include "imaging/image.h"
#include "tools/kestrel-pack/manifest.h"
#include "tools/kestrel-pack/project_path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h> // WEXITSTATUS: the test runs natively only

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Reads a whole file as raw bytes; a file that cannot be opened yields an empty vector, so
// comparisons against it fail rather than throw.
std::vector<uint8_t> fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Byte-for-byte copy of the file as a string, used to search the tool's captured log output.
std::string readText(const fs::path& p) {
    std::vector<uint8_t> bytes = fileBytes(p);
    return std::string(bytes.begin(), bytes.end());
}

// Binary mode keeps the text exactly as given, with no newline translation, and the default open
// mode truncates any earlier content at that path.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A short WAV track of a constant level.
void writeTrack(const fs::path& p, int16_t level) {
    // 800 copies of one sample value; callers pass different levels so the tracks' bytes differ
    // and a read-back can show which file it came from.
    const std::vector<int16_t> samples(800, level);
    const std::vector<uint8_t> bytes = encodeWave({8000, 1}, samples);
    writeFile(p, std::string(bytes.begin(), bytes.end()));
}

// A w x h 24-bit bitmap of one colour.
void writeBitmap(const fs::path& p, uint32_t w, uint32_t h, uint8_t shade) {
    // BMP rows are padded to a multiple of four bytes: width 2 gives 6 bytes of pixels, and (6 +
    // 3) / 4 * 4 = 8; width 4 gives 12, already aligned.
    uint32_t row = (w * 3 + 3) / 4 * 4;
    uint32_t dataSize = row * h;
    // The whole buffer starts as the shade so every pixel byte carries it; the 54 header bytes are
    // zeroed next and then filled field by field.
    std::vector<uint8_t> b(54 + dataSize, shade);
    // Stores v little-endian, as every multi-byte BMP header field is.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Clears the 14-byte file header plus the 40-byte info header, so fields not set below, such
    // as compression, stay zero.
    std::fill(b.begin(), b.begin() + 54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Total file size, then the offset of the pixel data, which is 54 because no palette follows
    // the two headers.
    put32(2, 54 + dataSize);
    put32(10, 54);
    // Info header size 40, then width and height; a positive height means rows are stored
    // bottom-up.
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // One colour plane and 24 bits per pixel, the values a BMP reader requires for this
    // uncompressed layout.
    b[26] = 1;
    b[28] = 24;
    put32(34, dataSize);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Declared here because the tests that call it come before its definition near the end of the
// file.
int runPack(const std::string& arguments, const fs::path& output);

class PackBuildTest : public ::testing::Test {
protected:
    // Each test gets a folder named after itself under gtest's temp dir, and remove_all first
    // clears anything an earlier failed run left there. The four bitmaps have different sizes and
    // shades, so any two are byte-distinct and a read-back shows which file a record came from.
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              (std::string("pack_") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "pics");
        writeBitmap(dir / "pics/one.bmp", 4, 3, 0x20);
        writeBitmap(dir / "pics/two.bmp", 2, 2, 0x40);
        writeBitmap(dir / "pics/thumb.bmp", 1, 1, 0x60);
        writeBitmap(dir / "pics/banner.bmp", 8, 1, 0x80);
        writeFile(dir / "readme.rtf", "{\\rtf1 Hello}");
        // Tracks are recognised by their content; their names do not matter.
        writeTrack(dir / "track0.mp3", 1000);
        writeTrack(dir / "track1.ogg", 2000);
        // Starts with an ID3 tag but holds no audio, so it reaches the decoder check and fails
        // there instead of failing for a missing file.
        writeFile(dir / "noise.mp3", "ID3 no track behind this");
    }
    // Removes the whole folder, so stores and logs written by one test never reach another.
    void TearDown() override { fs::remove_all(dir); }

    // Uses every top-level block at least once, and its three items cover the image, video and
    // animation forms. The caption's accented e and curly quotes all have Windows-1252 codes,
    // while the colour "#FF8000" reads back as 0x000080FF because the engine keeps it with red in
    // the low byte.
    json fullManifest() const {
        return json::parse(R"({
          "title": "Ocean", "publisher": "Tidewater Media", "certificate": "Cert 1",
          "pages": {"largeThumbnails": true},
          "about": {"title": "About Ocean", "notice": "Line one\nLine two",
                    "webSite": "http://example.org/"},
          "banner": "pics/banner.bmp", "readMe": "readme.rtf", "preview": "pics/two.bmp",
          "notices": {"videoPlayerMissing": "pics/one.bmp", "animationPlayerMissing": "pics/two.bmp"},
          "opening": {"image": "pics/one.bmp", "delay": 3, "videoRate": 0.5},
          "defaults": {"display": {"delay": 7, "delayUnit": 1, "order": 1, "mute": true},
                       "captions": {"location": 2, "faceName": "Verdana", "size": 18, "bold": 1,
                                    "colour": "#FF8000", "shadowColour": 255},
                       "videos": {"size": 7, "rate": 1.5},
                       "mouse": {"sensitivity": 3}},
          "allow": [0, 3, 22],
          "items": [
            {"image": "pics/one.bmp", "caption": "Caf\u00e9 \u201cone\u201d", "link": "http://example.org/1",
             "thumbnail": "pics/thumb.bmp"},
            {"video": "clips\\sea.wmv", "caption": "Sea", "thumbnail": "pics/thumb.bmp"},
            {"animation": "movies/intro.swf", "thumbnail": "pics/thumb.bmp"}
          ],
          "audio": ["track0.mp3", "track1.ogg"]
        })");
    }

    // Writes the manifest into the fixture folder, so relative paths in it resolve against that
    // folder. The && means buildStores never runs when loading fails, and error holds whichever
    // step failed. Both stores go to fixed names, and the default record key and key phrase are
    // passed through unchanged.
    bool build(const json& manifest, std::string& error) {
        writeFile(dir / "show.json", manifest.dump());
        Manifest m;
        return loadManifest(dir / "show.json", m, error) &&
               buildStores(m, dir / "show.ibx", dir / "show.mbx", std::string(defaultRecordKey()),
                           std::string(defaultKeyPhrase()), error);
    }

    // Scratch folder of the current test, set in SetUp and removed in TearDown.
    fs::path dir;
};

// Builds the full manifest and checks every block against the engine's own readers, so a field the
// writer and the reader lay out differently shows up here.
TEST_F(PackBuildTest, ManifestRoundTripsThroughTheEngineReaders) {
    std::string error;
    ASSERT_TRUE(build(fullManifest(), error)) << error;

    ContentStore store;
    ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    EXPECT_EQ(fieldText(c.info.title), "Ocean");
    EXPECT_EQ(fieldText(c.info.publisher), "Tidewater Media");
    EXPECT_EQ(fieldText(c.info.certificate), "Cert 1");
    EXPECT_EQ(c.location.keyPath(), "Software\\Tidewater Media\\Ocean");
    EXPECT_EQ(recordBytes(c.content), recordBytes(ContentInfo{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(c.interfaceInfo.readMePage, 1);
    EXPECT_EQ(c.interfaceInfo.optionsPage, 1);
    EXPECT_EQ(c.interfaceInfo.transitionsPage, 1);
    EXPECT_EQ(c.interfaceInfo.wallpaperPage, 1); // every item has a thumbnail
    EXPECT_EQ(c.interfaceInfo.largeThumbnails, 1);
    EXPECT_EQ(fieldText(c.interfaceInfo.aboutNotice), "Line one\nLine two");
    EXPECT_EQ(c.interfaceInfo.webSiteButton, 1);
    EXPECT_EQ(c.bannerFlag, 1);
    EXPECT_EQ(c.readMeText, "{\\rtf1 Hello}");
    EXPECT_EQ(c.itemCount, 3u);
    EXPECT_EQ(recordBytes(c.settings.display), recordBytes(DisplaySettings{7, 1, 1, 1}));
    EXPECT_EQ(c.settings.captions.location, 2);
    EXPECT_EQ(fieldText(c.settings.captions.faceName), "Verdana");
    EXPECT_EQ(c.settings.captions.colour, 0x000080FFu); // 0x00BBGGRR
    EXPECT_EQ(c.settings.captions.shadowColour, 255u);
    EXPECT_EQ(c.settings.videos.rate, 1.5);
    EXPECT_EQ(c.settings.mouse.sensitivity, 3);
    EXPECT_EQ(c.settings.mouse.buttonClicks, 0);
    // Blocks the manifest leaves out carry the tool's author defaults.
    EXPECT_EQ(recordBytes(c.settings.images), recordBytes(defaultAuthorSettings().images));
    EXPECT_EQ(recordBytes(c.settings.effects), recordBytes(defaultEffectList()));
    // Only the option indices listed under "allow" (0, 3 and 22) read back as 1; every other index
    // up to kOptionCount must be 0.
    for (int i = 0; i < kOptionCount; ++i)
        EXPECT_EQ(c.allow.allowed[i], i == 0 || i == 3 || i == 22 ? 1 : 0) << i;

    std::vector<uint8_t> data;
    // Image items keep the picture file's bytes unchanged rather than a re-encoded copy.
    ASSERT_TRUE(readItemData(store, 0, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/one.bmp"));
    ItemInfo info{};
    ASSERT_TRUE(readItemInfo(store, 0, info));
    // The UTF-8 caption comes back transcoded: é becomes 0xE9 and the curly quotes 0x93 and 0x94.
    EXPECT_EQ(fieldText(info.caption), "Caf\xE9 \x93one\x94"); // Windows-1252
    EXPECT_EQ(fieldText(info.link), "http://example.org/1");
    std::string path;
    // Video and animation items store only a reference, which classifyItemData recognises and
    // extracts; the path keeps its separators exactly as the manifest wrote them.
    ASSERT_TRUE(readItemData(store, 1, data));
    EXPECT_EQ(classifyItemData(data.data(), data.size(), &path), ItemForm::VideoReference);
    EXPECT_EQ(path, "clips\\sea.wmv");
    ASSERT_TRUE(readItemData(store, 2, data));
    EXPECT_EQ(classifyItemData(data.data(), data.size(), &path), ItemForm::AnimationReference);
    EXPECT_EQ(path, "movies/intro.swf");
    // Item 2 names the same thumbnail file as the others, and the stored thumbnail is that file's
    // bytes unchanged.
    ASSERT_TRUE(readThumbnail(store, 2, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/thumb.bmp"));

    ASSERT_TRUE(readBannerPicture(store, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/banner.bmp"));
    ASSERT_TRUE(readPreviewPicture(store, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/two.bmp"));
    OpeningItem opening{};
    ASSERT_TRUE(readOpeningParameters(store, opening));
    EXPECT_EQ(opening.delay, 3);
    EXPECT_EQ(opening.videoRate, 0.5);
    ASSERT_TRUE(readOpeningData(store, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/one.bmp"));
    ASSERT_TRUE(readNotice(store, NoticeKind::AnimationPlayerMissing, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/two.bmp"));

    // The audio store is separate; track 1 holds the bytes of track1.ogg exactly, even though the
    // file is really WAV data.
    ContentStore audio;
    ASSERT_TRUE(audio.openPath((dir / "show.mbx").string(), true));
    EXPECT_EQ(audioTrackCount(audio), 2u);
    ASSERT_TRUE(readAudioTrack(audio, 1, data));
    EXPECT_EQ(data, fileBytes(dir / "track1.ogg"));
}

// The value -1 stands for leaving "monitors" out of the manifest. Each pass closes the store and
// deletes both outputs so the next build starts from nothing.
TEST_F(PackBuildTest, MonitorsDefaultIsAnOptionalRecord) {
    for (int32_t value : {-1, 0, 3}) {
        json m = fullManifest();
        if (value >= 0)
            m["defaults"]["monitors"] = value;
        std::string error;
        ASSERT_TRUE(build(m, error)) << error;
        ContentStore store;
        ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
        // Written only when the manifest names it; its absence means the default.
        EXPECT_EQ(recordSize(store, records::kSettingsGroup, kMonitorsRecordName),
                  value >= 0 ? 4u : 0u)
            << value;
        LoadedContent c{};
        EXPECT_TRUE(loadStoreDescriptors(store, c));
        EXPECT_EQ(c.settings.monitors, value >= 0 ? value : 0);
        store.close();
        fs::remove(dir / "show.ibx");
        fs::remove(dir / "show.mbx");
    }
}

// Motion is given by name, and the names map to 0, 1 and 2 in that order; a null name means the
// key is left out and the loaded value is 0.
TEST_F(PackBuildTest, MotionDefaultIsAnOptionalRecordByName) {
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 0}, {"none", 0}, {"gentle", 1}, {"lively", 2}};
    for (const auto& [name, value] : cases) {
        json m = fullManifest();
        if (name != nullptr)
            m["defaults"]["motion"] = name;
        std::string error;
        ASSERT_TRUE(build(m, error)) << error;
        ContentStore store;
        ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
        EXPECT_EQ(recordSize(store, records::kSettingsGroup, kMotionRecordName),
                  name != nullptr ? 4u : 0u)
            << (name ? name : "absent");
        LoadedContent c{};
        EXPECT_TRUE(loadStoreDescriptors(store, c));
        EXPECT_EQ(c.settings.motion, value) << (name ? name : "absent");
        store.close();
        fs::remove(dir / "show.ibx");
        fs::remove(dir / "show.mbx");
    }
}

// One name sets two fields: "eyedrop" gives style 1 without blur, and "blurred" gives style 1 with
// blur 1, because blur is kept in its own optional record.
TEST_F(PackBuildTest, BackgroundDefaultByNameIsTheImagesStyleAndAnOptionalRecord) {
    const struct {
        const char* name;
        int32_t style, blur;
    } cases[] = {{nullptr, 0, 0}, {"color", 0, 0}, {"eyedrop", 1, 0}, {"blurred", 1, 1}};
    for (const auto& c : cases) {
        const char* what = c.name ? c.name : "absent";
        json m = fullManifest();
        if (c.name != nullptr)
            m["defaults"]["background"] = c.name;
        std::string error;
        ASSERT_TRUE(build(m, error)) << error;
        ContentStore store;
        ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
        EXPECT_EQ(recordSize(store, records::kSettingsGroup, kBackgroundRecordName),
                  c.name != nullptr ? 4u : 0u)
            << what;
        LoadedContent loaded{};
        EXPECT_TRUE(loadStoreDescriptors(store, loaded));
        // The Images block keeps a style every engine knows.
        EXPECT_EQ(loaded.settings.images.backgroundStyle, c.style) << what;
        EXPECT_EQ(loaded.settings.backgroundBlur, c.blur) << what;
        store.close();
        fs::remove(dir / "show.ibx");
        fs::remove(dir / "show.mbx");
    }
}

// Keys follow the same pattern as motion: named choices map to 0, 1 and 2, and the record exists
// only when a name is given.
TEST_F(PackBuildTest, KeysDefaultIsAnOptionalRecordByName) {
    const std::pair<const char*, int32_t> cases[] = {
        {nullptr, 0}, {"anyKey", 0}, {"arrows", 1}, {"arrowsAndMore", 2}};
    for (const auto& [name, value] : cases) {
        json m = fullManifest();
        if (name != nullptr)
            m["defaults"]["keys"] = name;
        std::string error;
        ASSERT_TRUE(build(m, error)) << error;
        ContentStore store;
        ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
        EXPECT_EQ(recordSize(store, records::kSettingsGroup, kKeysRecordName),
                  name != nullptr ? 4u : 0u)
            << (name ? name : "absent");
        LoadedContent c{};
        EXPECT_TRUE(loadStoreDescriptors(store, c));
        EXPECT_EQ(c.settings.keys, value) << (name ? name : "absent");
        store.close();
        fs::remove(dir / "show.ibx");
        fs::remove(dir / "show.mbx");
    }
}

// Without audio the build writes no .mbx at all. Walks the store's directory in stored order and
// compares group/name pairs against a fixed list.
TEST_F(PackBuildTest, RecordsAreWrittenInCatalogueAndIndexOrder) {
    json m = fullManifest();
    m.erase("audio");
    std::string error;
    ASSERT_TRUE(build(m, error)) << error;
    EXPECT_FALSE(fs::exists(dir / "show.mbx")); // no music, no audio store

    ContentStore store;
    ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
    std::vector<std::string> names;
    for (uint32_t i = 0; i < storeEntryCount(store.handle()); ++i) {
        const StoreDirectoryEntry* e = storeEntryAt(store.handle(), i);
        names.push_back(std::string(e->group) + "/" + e->name);
    }
    // Info records come first, then the settings blocks, then the 000 group, and last the item
    // records. Each item's 100, 103 and 109 records sit together, item by item, rather than all
    // items of one kind first.
    const std::vector<std::string> expected = {"info/screensaver",
                                               "info/content",
                                               "settings/interface",
                                               "settings/default.display",
                                               "settings/default.images",
                                               "settings/default.captions",
                                               "settings/default.videos",
                                               "settings/default.animations",
                                               "settings/default.audio",
                                               "settings/default.mouse",
                                               "settings/banner",
                                               "settings/allow",
                                               "settings/default.effects",
                                               "000/015",
                                               "000/019",
                                               "000/022",
                                               "000/033",
                                               "000/034",
                                               "000/038",
                                               "000/039",
                                               "100/0",
                                               "103/0",
                                               "109/0",
                                               "100/1",
                                               "103/1",
                                               "109/1",
                                               "100/2",
                                               "103/2",
                                               "109/2"};
    EXPECT_EQ(names, expected);
}

// One failing-build case: a label for failure output, a captureless lambda (converted to a plain
// function pointer) that spoils the manifest, and a substring the error must contain.
struct ErrorCase {
    const char* what;
    void (*change)(json&);
    const char* message; // expected part of the error
};

// Each case starts from the full manifest and makes one change. The build must fail with the
// expected message and with the fixture folder's path in the error, must leave the earlier
// show.ibx untouched and must create no .mbx. The limits are probed one past the edge: an
// 81-character caption against 80, a 163-character link against 162, 52 effects against 51, and
// effect type 23 against 0 to 22.
TEST_F(PackBuildTest, ErrorsNameTheFileAndProblemAndLeaveNoStore) {
    const ErrorCase cases[] = {
        {"missing picture",
         [](json& m) {
             // Replaces item 1 wholesale, so the only fault is the missing file; the check matches
             // just the "items[1]: " prefix.
             m["items"][1] = {{"image", "pics/none.bmp"}};
         },
         "items[1]: "},
        {"not a picture", [](json& m) { m["items"][0]["image"] = "readme.rtf"; },
         "readme.rtf: not a BMP, GIF, JPEG, PNG"},
        {"caption of 81", [](json& m) { m["items"][2]["caption"] = std::string(81, 'c'); },
         "items[2].caption: longer than 80 characters"},
        {"link of 163", [](json& m) { m["items"][0]["link"] = std::string(163, 'l'); },
         "items[0].link: longer than 162 characters"},
        {"unknown field", [](json& m) { m["defaults"]["display"]["dealy"] = 3; },
         "defaults.display.dealy: unknown field"},
        {"choice outside the list", [](json& m) { m["defaults"]["videos"]["size"] = 3; },
         "defaults.videos.size: must be one of"},
        {"monitors outside the list", [](json& m) { m["defaults"]["monitors"] = 4; },
         "defaults.monitors: must be one of 0 (Each"},
        {"motion by an unknown name", [](json& m) { m["defaults"]["motion"] = "wild"; },
         "defaults.motion: must be \"none\", \"gentle\" or \"lively\""},
        {"motion as a number", [](json& m) { m["defaults"]["motion"] = 1; },
         "defaults.motion: must be \"none\""},
        {"background by an unknown name", [](json& m) { m["defaults"]["background"] = "sepia"; },
         "defaults.background: must be \"color\", \"eyedrop\" or \"blurred\""},
        {"blurred as the Images block's style",
         [](json& m) {
             // Style 2 is refused in the Images block; blur can only come from the "background"
             // name.
             m["defaults"]["images"] = {{"backgroundStyle", 2}};
         },
         "defaults.images.backgroundStyle: must be 0 (Custom Color) or 1 (Random Eyedrop)"},
        {"background style given twice",
         [](json& m) {
             // Giving a style both in the Images block and by name is refused even though the two
             // would not conflict.
             m["defaults"]["images"] = {{"backgroundStyle", 1}};
             m["defaults"]["background"] = "blurred";
         },
         "defaults.background: gives the background style again"},
        {"blurred opening picture", [](json& m) { m["opening"]["backgroundStyle"] = 2; },
         "opening.backgroundStyle: must be 0 (Custom Color) or 1 (Random Eyedrop)"},
        {"keys by an unknown name", [](json& m) { m["defaults"]["keys"] = "all"; },
         "defaults.keys: must be \"anyKey\", \"arrows\" or \"arrowsAndMore\""},
        {"wrong type", [](json& m) { m["defaults"]["display"]["delay"] = "ten"; },
         "defaults.display.delay: must be a whole number"},
        {"delay out of range", [](json& m) { m["opening"]["delay"] = 61; },
         "opening.delay: must be from 0 to 60"},
        {"reference climbing out",
         [](json& m) {
             // Reference paths are refused when they climb out with "..", start with a drive, hold
             // a '|' or name a device such as con.
             m["items"][1] = {{"video", "..\\x.wmv"}};
         },
         "items[1].video: must be a relative path"},
        {"absolute reference",
         [](json& m) {
             m["items"][1] = {{"animation", "C:\\x.swf"}};
         },
         "items[1].animation: must be a relative path"},
        {"reference with a bar",
         [](json& m) {
             m["items"][1] = {{"video", "clips\\SEA~1.WMV|other.wmv"}};
         },
         "items[1].video: must be a relative path"},
        {"reference to a device",
         [](json& m) {
             m["items"][1] = {{"animation", "clips\\con.swf"}};
         },
         "items[1].animation: must be a relative path"},
        {"link that is no web address",
         [](json& m) { m["items"][0]["link"] = "file:///C:/Windows/notepad.exe"; },
         "items[0].link: must be an http://, https:// or mailto: address"},
        {"mail link attaching a file",
         [](json& m) { m["items"][0]["link"] = "mailto:a@example.com?attach=C:/x"; },
         "items[0].link: must be an http://"},
        {"web site attaching a file",
         [](json& m) { m["about"]["webSite"] = "mailto:a@example.com?subject=x&attach=y"; },
         "about.webSite: must be an http://"},
        {"two kinds of media", [](json& m) { m["items"][0]["video"] = "a.wmv"; },
         "items[0]: needs exactly one of"},
        {"empty title", [](json& m) { m["title"] = ""; }, "title: must not be empty"},
        {"no publisher", [](json& m) { m.erase("publisher"); }, "publisher: is missing"},
        {"character outside the code page", [](json& m) { m["items"][0]["caption"] = "\u4e2d"; },
         "items[0].caption: holds a character outside"},
        {"missing Read Me", [](json& m) { m["readMe"] = "none.rtf"; }, "missing Read Me"},
        {"Read Me not RTF", [](json& m) { m["readMe"] = "track0.mp3"; },
         "not a Rich Text Format document"},
        {"missing audio track", [](json& m) { m["audio"][1] = "none.mp3"; }, "audio[1]: "},
        {"audio track no decoder reads", [](json& m) { m["audio"][1] = "noise.mp3"; },
         "noise.mp3: no decoder reads this track"},
        {"too many effects",
         [](json& m) {
             m["effects"] = json::array();
             for (int i = 0; i < 52; ++i)
                 m["effects"].push_back({{"type", 0}, {"name", "E" + std::to_string(i)}});
         },
         "effects: holds more than 51 effects"},
        {"effect type",
         [](json& m) {
             // Type 23 is one past the highest type; the next two cases show that the step-delay
             // limit is 1000 for type 1 but 10000 for type 22.
             m["effects"] = {{{"type", 23}, {"name", "X"}}};
         },
         "effects[0].type: must be from 0 to 22"},
        {"step delay of a kind built from tiles",
         [](json& m) {
             m["effects"] = {{{"type", 1}, {"name", "X"}, {"stepDelay", 1001}}};
         },
         "effects[0].stepDelay: must be from 0 to 1000"},
        {"fade length",
         [](json& m) {
             m["effects"] = {{{"type", 22}, {"name", "Fade"}, {"stepDelay", 10001}}};
         },
         "effects[0].stepDelay: must be from 0 to 10000"},
    };
    // Written once before the loop; since every case must fail, the same bytes must still be there
    // after each one.
    writeFile(dir / "show.ibx", "previous store");
    for (const ErrorCase& c : cases) {
        json m = fullManifest();
        c.change(m);
        std::string error;
        EXPECT_FALSE(build(m, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(dir.string()), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(fileBytes(dir / "show.ibx"),
                  std::vector<uint8_t>(
                      {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's', ' ', 's', 't', 'o', 'r', 'e'}))
            << c.what;
        EXPECT_FALSE(fs::exists(dir / "show.mbx")) << c.what;
    }
    std::string error;
    // Truncated JSON: the error names the file before the parse problem.
    writeFile(dir / "bad.json", "{\"title\": ");
    Manifest m;
    EXPECT_FALSE(loadManifest(dir / "bad.json", m, error));
    EXPECT_NE(error.find("bad.json: not valid JSON"), std::string::npos) << error;
}

// The manifest's own list of effects, a crossfade among them: each entry as
// written, in order; the rest of the 51 stay empty.
TEST_F(PackBuildTest, EffectsListedInTheManifestIncludingAFadeAreWrittenAsGiven) {
    // Entries are kept in the order written. The expected values show the defaults for omitted
    // fields: stepDelay 0, blockSize 16 and enabled 1. They also show that "enabled": false
    // becomes 0, and that type 22 must equal kFadeEffectType.
    json m = fullManifest();
    m["effects"] = json::parse(R"([
        {"type": 22, "name": "Fade", "stepDelay": 2500},
        {"type": 22, "name": "Quick Fade", "enabled": false},
        {"type": 1, "name": "Wipe Right", "stepDelay": 5, "blockSize": 8}
    ])");
    std::string error;
    ASSERT_TRUE(build(m, error)) << error;
    ContentStore store;
    ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    const struct {
        int32_t type;
        const char* name;
        int32_t stepDelay, blockSize, enabled;
    } expected[] = {
        {kFadeEffectType, "Fade", 2500, 16, 1},
        {kFadeEffectType, "Quick Fade", 0, 16, 0},
        {1, "Wipe Right", 5, 8, 1},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TransitionEffect& e = c.settings.effects.entries[i];
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_EQ(e.type, expected[i].type);
        EXPECT_EQ(fieldText(e.name), expected[i].name);
        EXPECT_EQ(e.stepDelay, expected[i].stepDelay);
        EXPECT_EQ(e.blockSize, expected[i].blockSize);
        EXPECT_EQ(e.enabled, expected[i].enabled);
    }
    // Entries after the listed ones, up to kEffectCount, must be byte-identical to a
    // value-initialised TransitionEffect.
    for (size_t i = std::size(expected); i < kEffectCount; ++i)
        EXPECT_EQ(recordBytes(c.settings.effects.entries[i]), recordBytes(TransitionEffect{})) << i;
}

// A project folder someone shares may name, or link to, files of the author's
// own: nothing outside the manifest's folder is packed unless asked for.
TEST_F(PackBuildTest, FilesOutsideTheManifestsFolderAreRefused) {
    // The project folder sits inside the fixture folder, so the fixture's own pictures and tracks
    // count as outside it. Three links are made: a folder link and a file link that lead outside,
    // and a relative link that stays inside pics.
    const fs::path project = dir / "project";
    fs::create_directories(project / "pics");
    writeBitmap(project / "pics/own.bmp", 2, 2, 0x10);
    writeBitmap(dir / "secret.bmp", 2, 2, 0x30); // beside the project, not in it
    fs::create_directory_symlink(dir / "pics", project / "linked");
    fs::create_symlink(dir / "secret.bmp", project / "pics/surf.bmp");
    fs::create_symlink("own.bmp", project / "pics/inside-link.bmp");
    const std::string secret = (dir / "secret.bmp").string();
    const struct {
        const char* what;
        std::function<void(json&)> change;
        std::string named; // the name as the manifest gives it
        std::string leads; // where it points
    } cases[] = {
        {"climbing", [](json& m) { m["items"][0]["image"] = "../secret.bmp"; }, "../secret.bmp",
         secret},
        {"climbing after a folder",
         [](json& m) { m["items"][0]["image"] = "pics/../../secret.bmp"; }, "pics/../../secret.bmp",
         secret},
        {"absolute", [](json& m) { m["banner"] = "/etc/passwd"; }, "/etc/passwd", "/etc/passwd"},
        {"absolute, as the thumbnail", [&](json& m) { m["items"][0]["thumbnail"] = secret; },
         secret, secret},
        {"link to a file", [](json& m) { m["items"][0]["image"] = "pics/surf.bmp"; },
         "pics/surf.bmp", secret},
        {"link to a folder", [](json& m) { m["preview"] = "linked/one.bmp"; }, "linked/one.bmp",
         (dir / "pics/one.bmp").string()},
        {"audio track", [](json& m) { m["audio"] = {"../track0.mp3"}; }, "../track0.mp3",
         (dir / "track0.mp3").string()},
    };
    // Smallest manifest that builds, so each case's change is the only thing that can fail.
    const json base = {
        {"title", "T"}, {"publisher", "P"}, {"items", {{{"image", "pics/own.bmp"}}}}};
    // The error must give both the name as written and the resolved target; the same manifest then
    // loads when the fourth argument allows files outside.
    for (const auto& c : cases) {
        json m = base;
        c.change(m);
        writeFile(project / "show.json", m.dump());
        Manifest manifest;
        std::string error;
        EXPECT_FALSE(loadManifest(project / "show.json", manifest, error)) << c.what;
        EXPECT_NE(error.find(c.named + " leads to " + c.leads + ", outside the folder"),
                  std::string::npos)
            << c.what << ": " << error;
        // The author may ask for it.
        EXPECT_TRUE(loadManifest(project / "show.json", manifest, error, true))
            << c.what << ": " << error;
    }
    // Names that stay inside, also through a link that stays inside, are taken.
    json m = base;
    // An absolute path that lies inside the project is taken, so the check is on where a name
    // leads, not on how it is written.
    m["items"].push_back({{"image", (project / "pics/own.bmp").string()}});
    m["items"].push_back({{"image", "pics/inside-link.bmp"}});
    // The leading "./" and the ".." that climbs back into pics resolve inside, so this name is
    // taken.
    m["items"].push_back({{"image", "./pics/../pics/own.bmp"}});
    writeFile(project / "show.json", m.dump());
    Manifest manifest;
    std::string error;
    EXPECT_TRUE(loadManifest(project / "show.json", manifest, error)) << error;

    // The command line names the file; --allow-outside lets it through.
    m = base;
    m["items"][0]["image"] = "pics/surf.bmp";
    writeFile(project / "show.json", m.dump());
    const fs::path log = dir / "log.txt";
    const std::string manifestArg = "\"" + (project / "show.json").string() + "\"";
    // The refused build exits with 1 and writes no store; with --allow-outside it exits 0 and
    // writes show.ibx beside the manifest.
    EXPECT_EQ(runPack("build " + manifestArg, log), 1);
    EXPECT_NE(readText(log).find("items[0].image: pics/surf.bmp leads to " + secret),
              std::string::npos)
        << readText(log);
    EXPECT_FALSE(fs::exists(project / "show.ibx"));
    EXPECT_EQ(runPack("build --allow-outside " + manifestArg, log), 0) << readText(log);
    EXPECT_TRUE(fs::exists(project / "show.ibx"));
}

// A directory at the store's path makes the write fail. The first build must then not create an
// .mbx on its own. The second must leave an existing .mbx byte-for-byte as it was, with no
// show.mbx.previous file left beside it.
TEST_F(PackBuildTest, AFailedContentStoreLeavesTheAudioStoreAsItWas) {
    // A folder where the content store should go: it cannot be replaced.
    fs::create_directory(dir / "show.ibx");
    std::string error;
    EXPECT_FALSE(build(fullManifest(), error));
    EXPECT_NE(error.find("show.ibx: cannot be written"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "show.mbx")); // no new audio store beside no content

    writeFile(dir / "show.mbx", "earlier music");
    EXPECT_FALSE(build(fullManifest(), error));
    EXPECT_EQ(fileBytes(dir / "show.mbx"), std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r',
                                                                 ' ', 'm', 'u', 's', 'i', 'c'}));
    EXPECT_FALSE(fs::exists(dir / "show.mbx.previous"));
}

// A quick build takes every picture in the folder, sorted by name, and skips the text file,
// recording it once with its reason and kind. Item captions are the file names without extension,
// and the publisher and title make the registry key path.
TEST_F(PackBuildTest, QuickBuildTakesThePicturesOfAFolderInNameOrder) {
    writeFile(dir / "pics/notes.txt", "not a picture");
    Manifest m;
    std::string error;
    ASSERT_TRUE(quickManifest(dir / "pics", "Shore", "Me", m, error)) << error;
    ASSERT_TRUE(buildStores(m, dir / "quick.ibx", dir / "quick.mbx",
                            std::string(defaultRecordKey()), std::string(defaultKeyPhrase()),
                            error))
        << error;
    ContentStore store;
    ASSERT_TRUE(store.openPath((dir / "quick.ibx").string(), true));
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    EXPECT_EQ(c.itemCount, 4u);         // banner, one, thumb, two
    ASSERT_EQ(m.passedOver.size(), 1u); // named, with the reason
    EXPECT_EQ(m.passedOver[0].text().rfind("notes.txt: not a BMP, GIF, JPEG, PNG", 0), 0u)
        << m.passedOver[0].text();
    EXPECT_EQ(m.passedOver[0].kind, PassOverKind::NotPicture);
    EXPECT_EQ(c.location.keyPath(), "Software\\Me\\Shore");
    EXPECT_EQ(c.content.hasImages, 1);
    EXPECT_EQ(c.interfaceInfo.wallpaperPage, 1); // every picture gets a thumbnail
    EXPECT_EQ(c.settings.captions.location, 0);  // captions off until the user picks a place
    ItemInfo info{};
    ASSERT_TRUE(readItemInfo(store, 1, info));
    EXPECT_EQ(fieldText(info.caption), "one");
    std::vector<uint8_t> data;
    ASSERT_TRUE(readItemData(store, 3, data));
    EXPECT_EQ(data, fileBytes(dir / "pics/two.bmp"));

    // Thumbnails are made from the pictures: JPEGs fitted into the small cell's
    // picture area.
    for (uint32_t i = 0; i < c.itemCount; ++i) {
        ASSERT_TRUE(readThumbnail(store, i, data)) << i;
        EXPECT_EQ(detectImageFormat(data.data(), data.size()), 3) << i;
        Image thumb;
        ASSERT_TRUE(thumb.decode(data.data(), data.size(), 3)) << i;
        EXPECT_LE(thumb.width(), 63u);
        EXPECT_LE(thumb.height(), 44u);
        EXPECT_TRUE(thumb.width() == 63u || thumb.height() == 44u)
            << thumb.width() << "x" << thumb.height();
    }

    // A missing folder fails with an error naming it, and an empty title fails too.
    EXPECT_FALSE(quickManifest(dir / "missing", "Shore", "Me", m, error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(quickManifest(dir / "pics", "", "Me", m, error));
}

// Runs kestrel-pack with the arguments; its exit code, or -1.
int runPack(const std::string& arguments, const fs::path& output) {
    std::string command = std::string("\"") + KESTREL_PACK_PATH + "\" " + arguments + " > \"" +
                          output.string() + "\" 2>&1";
    int status = std::system(command.c_str());
    return status == -1 ? -1 : WEXITSTATUS(status);
}

// Exit codes seen here: 2 for a usage error (--quick without --publisher), 0 for a build, and 1
// for a manifest the tool refuses. The refused runs leave no store behind.
TEST_F(PackBuildTest, CommandLineBuildsAndRefuses) {
    const fs::path log = dir / "log.txt";
    const std::string pics = "\"" + (dir / "pics").string() + "\"";
    const fs::path out = dir / "cli.ibx";
    EXPECT_EQ(runPack("build --quick " + pics + " --title Shore -o \"" + out.string() + "\"", log),
              2); // a usage error
    EXPECT_NE(readText(log).find("--quick: needs --title and --publisher"), std::string::npos);
    EXPECT_FALSE(fs::exists(out));

    ASSERT_EQ(runPack("build --quick " + pics + " --title Shore --publisher Me -o \"" +
                          out.string() + "\"",
                      log),
              0)
        << readText(log);
    ContentStore store;
    ASSERT_TRUE(store.openPath(out.string(), true));
    LoadedContent c{};
    loadStoreDescriptors(store, c);
    EXPECT_EQ(c.itemCount, 4u);

    // An unknown top-level field is refused, and the message names the file first and then the
    // field.
    writeFile(dir / "show.json", "{\"title\": \"T\", \"publisher\": \"P\", \"colour\": 1}");
    EXPECT_EQ(runPack("build \"" + (dir / "show.json").string() + "\"", log), 1);
    EXPECT_NE(readText(log).find("show.json: colour: unknown field"), std::string::npos)
        << readText(log);
    EXPECT_FALSE(fs::exists(dir / "show.ibx"));
}

// A manifest with only userFolders builds a store with no items; it still marks images as present.
// The folder strings are stored as written, and the Greek name comes back as UTF-8 bytes, unlike
// captions, which are transcoded to Windows-1252.
TEST_F(PackBuildTest, UserFoldersMakeAFolderStoreThatListAndCheckDescribe) {
    json m = json::parse(R"({"title": "Photos", "publisher": "Me",
        "userFolders": {"folders": ["%USERPROFILE%\\Pictures", "D:\\\u03a6\u03c9\u03c4\u03b1"],
                        "subfolders": false}})");
    std::string error;
    ASSERT_TRUE(build(m, error)) << error;
    {
        ContentStore store;
        ASSERT_TRUE(store.openPath((dir / "show.ibx").string(), true));
        LoadedContent c{};
        EXPECT_TRUE(loadStoreDescriptors(store, c));
        ASSERT_TRUE(c.hasFolderSource);
        // Kept as written: the variables are the user's machine's to expand.
        EXPECT_EQ(c.folderSource.folders,
                  (std::vector<std::string>{"%USERPROFILE%\\Pictures",
                                            "D:\\\xCE\xA6\xCF\x89\xCF\x84\xCE\xB1"}));
        EXPECT_FALSE(c.folderSource.includeSubfolders);
        EXPECT_EQ(c.itemCount, 0u);
        EXPECT_EQ(c.content.hasImages, 1); // the image view and the Images options
    }
    const fs::path log = dir / "log.txt";
    // The list command prints the folders record and a summary with the count, the subfolder
    // choice and each folder on its own indented line.
    ASSERT_EQ(runPack("list \"" + (dir / "show.ibx").string() + "\"", log), 0);
    EXPECT_NE(readText(log).find("settings     folders"), std::string::npos) << readText(log);
    EXPECT_NE(
        readText(log).find("user folders: 2, without sub-folders\n  %USERPROFILE%\\Pictures\n"),
        std::string::npos)
        << readText(log);
    ASSERT_EQ(runPack("check \"" + (dir / "show.ibx").string() + "\"", log), 0) << readText(log);

    // A record the engine would not read is a problem for check.
    writeFile(dir / "bad.bin", std::string("\1\0\0\0\1\0\0\0\1\0\0\0no zero"));
    writeBitmap(dir / "pic.bmp", 2, 2, 1);
    const fs::path bad = dir / "bad.ibx";
    // The pack command stores bad.bin's bytes verbatim as the settings/folders record, so check
    // can be shown a record that build itself would never write.
    ASSERT_EQ(runPack("pack \"" + bad.string() + "\" settings/folders=\"" +
                          (dir / "bad.bin").string() + "\"",
                      log),
              0)
        << readText(log);
    EXPECT_EQ(runPack("check \"" + bad.string() + "\"", log), 1);
    EXPECT_NE(readText(log).find("user folders (settings/folders): not a folder list"),
              std::string::npos)
        << readText(log);

    // Faults in the userFolders block, checked against the valid manifest m with one change each.
    const ErrorCase cases[] = {
        {"folders not a list", [](json& j) { j["userFolders"]["folders"] = "C:\\P"; },
         "userFolders.folders: must be a list of folders"},
        {"empty folder", [](json& j) { j["userFolders"]["folders"][1] = ""; },
         "userFolders.folders[1]: must name a folder"},
        {"flag not boolean", [](json& j) { j["userFolders"]["subfolders"] = 1; },
         "userFolders.subfolders: must be true or false"},
        {"unknown field", [](json& j) { j["userFolders"]["depth"] = 2; },
         "userFolders.depth: unknown field"},
    };
    for (const ErrorCase& c : cases) {
        json changed = m;
        c.change(changed);
        EXPECT_FALSE(build(changed, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// A store's default folders name folders of the user's machine: build
// refuses shares and device paths unless told, and check reports them.
TEST_F(PackBuildTest, DefaultFoldersOfAnotherMachineAreRefusedUnlessAllowed) {
    // Shares in several spellings, device and pipe paths, and relative or drive-relative names are
    // all refused as folder 1. The message also names --allow-network-folders. parseManifest with
    // true as its last argument accepts the same manifest.
    for (const char* folder :
         {"\\\\host\\share", "//host/x", "\\\\host@SSL\\x", "\\\\?\\UNC\\host\\x", "\\\\.\\pipe\\p",
          "\\\\?\\GLOBALROOT\\Device\\Mup\\host\\x", "Photos", "\\Photos", "C:Photos"}) {
        json m = {{"title", "Photos"},
                  {"publisher", "Me"},
                  {"userFolders", {{"folders", {"C:\\Photos", folder}}}}};
        std::string error;
        EXPECT_FALSE(build(m, error)) << folder;
        EXPECT_NE(error.find("userFolders.folders[1]: \"" + std::string(folder) +
                             "\" is not a folder of the user's machine"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("--allow-network-folders"), std::string::npos) << error;
        Manifest parsed;
        EXPECT_TRUE(parseManifest(m.dump(), dir / "show.json", parsed, error, false, true))
            << error;
    }
    // The command line: refused, taken when allowed, and then named by check.
    writeFile(dir / "share.json",
              json({{"title", "Photos"},
                    {"publisher", "Me"},
                    {"userFolders", {{"folders", {"%USERPROFILE%\\Pictures", "\\\\host\\s"}}}}})
                  .dump());
    const fs::path log = dir / "log.txt";
    const std::string manifest = "\"" + (dir / "share.json").string() + "\"";
    const std::string store = "\"" + (dir / "share.ibx").string() + "\"";
    // On the command line the refused build exits 1 without writing a store. With
    // --allow-network-folders it builds, and check then exits 1 naming folder 1 unless given the
    // same flag.
    EXPECT_EQ(runPack("build " + manifest, log), 1);
    EXPECT_FALSE(fs::exists(dir / "share.ibx"));
    ASSERT_EQ(runPack("build --allow-network-folders " + manifest, log), 0) << readText(log);
    EXPECT_EQ(runPack("check " + store, log), 1);
    EXPECT_NE(readText(log).find("user folders (settings/folders): folder 1: \"\\\\host\\s\" is "
                                 "not a folder of the user's machine"),
              std::string::npos)
        << readText(log);
    EXPECT_EQ(runPack("check --allow-network-folders " + store, log), 0) << readText(log);
}

// The files named after a title (TITLE.ibx, .scr, .mbx) must not be devices.
TEST_F(PackBuildTest, TitlesThatNameADeviceAreRefused) {
    // Device names match regardless of case or a trailing space or dot, and also with an extension
    // after them. COM and LPT count only with digits 1 to 9, and CONIN$ is a device. Names that
    // merely contain or start with CON are not.
    const struct {
        const char* title;
        bool device;
    } cases[] = {
        {"CON", true},         {"con", true},     {"Nul ", true},      {"AUX.", true},
        {"PRN.scr", true},     {"COM1", true},    {"lpt9.show", true}, {"CONIN$", true},
        {"Console", false},    {"COM10", false},  {"LPT0", false},     {"Sea", false},
        {"CON-tinent", false}, {"My CON", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleNamesDevice(c.title), c.device) << c.title;
        json m = {
            {"title", c.title}, {"publisher", "Me"}, {"items", {{{"image", "pics/one.bmp"}}}}};
        std::string error;
        EXPECT_EQ(build(m, error), !c.device) << c.title << ": " << error;
        if (c.device) {
            EXPECT_NE(error.find("title: names a device such as CON"), std::string::npos) << error;
        }
    }
    // A quick build is refused before it names its store after the title.
    const fs::path log = dir / "log.txt";
    // With --quick and title COM3 the tool exits 1 and reports the device name.
    EXPECT_EQ(runPack("build --quick \"" + (dir / "pics").string() +
                          "\" --title COM3 --publisher Me -o \"" + (dir / "q.ibx").string() + "\"",
                      log),
              1);
    EXPECT_NE(readText(log).find("names a device"), std::string::npos) << readText(log);
}

// A file whose first bytes are no picture is refused before it is read whole:
// a sparse file of 3 GB costs no disk and no memory.
TEST_F(PackBuildTest, APicturesHeaderIsReadBeforeTheWholeFile) {
    {
        // Writes a short text header, then one byte at the last offset of 3 GiB, so the file has
        // that size without data in between. The inner block closes the stream before the size is
        // checked.
        std::ofstream big(dir / "pics/big.jpg", std::ios::binary);
        big << "not a picture at all";
        big.seekp((std::streamoff{3} << 30) - 1);
        big.put('\0');
    }
    ASSERT_EQ(fs::file_size(dir / "pics/big.jpg"), uintmax_t{3} << 30);
    json m = {{"title", "Big"}, {"publisher", "Me"}, {"items", {{{"image", "pics/big.jpg"}}}}};
    std::string error;
    // The refusal names the file and the header problem, showing the header was judged on its own.
    EXPECT_FALSE(build(m, error));
    EXPECT_NE(error.find("big.jpg: not a BMP, GIF"), std::string::npos) << error;
}

// With several jobs, the items started and not yet consumed never hold more
// bytes than the budget, but for the item whose turn it is.
TEST(RunInOrder, BytesInFlightStayWithinTheBudget) {
    // With 100 bytes per item and a budget of 250, at most two items fit at once, since a third
    // would make 300.
    constexpr size_t kCount = 40;
    constexpr uint64_t kBytes = 100, kBudget = 250;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t inFlight = 0, most = 0;
    size_t started = 0;
    std::vector<size_t> order;
    // Records the peak bytes in flight under the lock. Item 0 waits up to 300 ms for eight starts;
    // while the budget holds, only two can have started, so the wait times out rather than hangs.
    auto work = [&](size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        inFlight += kBytes;
        most = std::max(most, inFlight);
        ++started;
        changed.notify_all();
        // The first item waits a while for others to start, so that a
        // missing budget shows as many items at once.
        if (i == 0)
            changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return started >= 8; });
    };
    // Frees the item's bytes and logs the order in which items are consumed.
    auto consume = [&](size_t i) {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight -= kBytes;
        order.push_back(i);
        return true;
    };
    // Runs 40 items with 8 jobs and the 250-byte budget. The peak must stay within the budget yet
    // reach at least two items, and consumption must follow index order.
    ASSERT_TRUE(runInOrder(
        kCount, 8, kBudget, [](size_t) { return kBytes; }, work, consume));
    EXPECT_LE(most, kBudget);
    EXPECT_GE(most, 2 * kBytes); // the jobs did run side by side
    ASSERT_EQ(order.size(), kCount);
    for (size_t i = 0; i < kCount; ++i)
        EXPECT_EQ(order[i], i);
    // An item larger than the whole budget still goes ahead in its turn.
    order.clear();
    // The budget of 50 is below one item's 100 bytes, yet all six items must still be consumed.
    ASSERT_TRUE(runInOrder(
        6, 4, 50, [](size_t) { return kBytes; }, [](size_t) {}, consume));
    EXPECT_EQ(order.size(), 6u);
}

// Every default entry has a block size of at least 1, a step delay of at most 50 and is enabled.
// The type set must cover kTransitionTypeCount kinds, and the name set must have kEffectCount
// members with no empty one, so every name is distinct.
TEST(DefaultEffects, FiftyOneNamedEffectsUseEveryTransitionKind) {
    EffectList list = defaultEffectList();
    std::set<int32_t> types;
    std::set<std::string> names;
    for (const TransitionEffect& e : list.entries) {
        types.insert(e.type);
        names.insert(fieldText(e.name));
        EXPECT_GE(e.blockSize, 1);
        EXPECT_LE(e.stepDelay, 50);
        EXPECT_EQ(e.enabled, 1);
    }
    EXPECT_EQ(types.size(), static_cast<size_t>(kTransitionTypeCount));
    EXPECT_EQ(names.size(), static_cast<size_t>(kEffectCount)); // unique, none empty
    EXPECT_EQ(names.count(""), 0u);
    EXPECT_EQ(names.count("Wipe Right"), 1u);
    EXPECT_EQ(names.count("Spiral In"), 1u);
}

} // namespace
