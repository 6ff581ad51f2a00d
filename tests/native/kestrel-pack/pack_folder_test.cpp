// kestrel-pack on photo folders as people keep them: nested folders, camera
// RAW files (digital negatives made here, with and without a usable preview),
// RAW+JPEG pairs, files that are not pictures, damaged, empty and oversized
// pictures, hidden files and links; the build goes on past every one of them
// and counts them. Also the natural order, the parallel build's bytes and the
// command-line conventions (--help, --version, exit codes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h> // WEXITSTATUS: the test runs natively only
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "imaging/image.h"
#include "tests/native/store/store_test_util.h"
#include "tools/kestrel-pack/manifest.h"
#include "tools/kestrel-pack/picture_convert.h"
#include "tools/kestrel-pack/picture_pixels.h"

using namespace store_test;
namespace fs = std::filesystem;

namespace {

// --- Fixtures ---------------------------------------------------------------

// One entry of a little-endian TIFF directory. data holds the value's bytes;
// blob names a data block whose offset is the value instead, subDirectory
// the second directory's offset.
struct TiffField {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> data;
    int blob = -1;
    bool subDirectory = false;
};

void put16(std::vector<uint8_t>& v, uint32_t n) {
    v.push_back(static_cast<uint8_t>(n));
    v.push_back(static_cast<uint8_t>(n >> 8));
}

void put32(std::vector<uint8_t>& v, uint32_t n) {
    put16(v, n & 0xFFFF);
    put16(v, n >> 16);
}

TiffField shorts(uint16_t tag, std::vector<uint32_t> values) {
    TiffField f{tag, 3, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        put16(f.data, v);
    return f;
}

TiffField longs(uint16_t tag, std::vector<uint32_t> values) {
    TiffField f{tag, 4, static_cast<uint32_t>(values.size()), {}};
    for (uint32_t v : values)
        put32(f.data, v);
    return f;
}

TiffField bytes(uint16_t tag, std::vector<uint8_t> values) {
    return {tag, 1, static_cast<uint32_t>(values.size()), values};
}

TiffField ascii(uint16_t tag, const std::string& text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return {tag, 2, static_cast<uint32_t>(data.size()), data};
}

// RATIONAL (5) or SRATIONAL (10) pairs.
TiffField rationals(uint16_t tag, uint16_t type, std::vector<int32_t> pairs) {
    TiffField f{tag, type, static_cast<uint32_t>(pairs.size() / 2), {}};
    for (int32_t v : pairs)
        put32(f.data, static_cast<uint32_t>(v));
    return f;
}

TiffField blobOffset(uint16_t tag, int blob) {
    TiffField f{tag, 4, 1, {0, 0, 0, 0}};
    f.blob = blob;
    return f;
}

// A TIFF file of the first directory and, when given, a second one that the
// first's subDirectory field points to; the blobs follow.
std::vector<uint8_t> tiffFile(std::vector<std::vector<TiffField>> dirs,
                              const std::vector<std::vector<uint8_t>>& blobs) {
    for (auto& d : dirs)
        std::sort(d.begin(), d.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
    // Layout: header, each directory followed by its long values, the blobs.
    std::vector<uint32_t> dirAt, blobAt;
    uint32_t pos = 8;
    for (const auto& d : dirs) {
        dirAt.push_back(pos);
        pos += 2 + 12 * static_cast<uint32_t>(d.size()) + 4;
        for (const TiffField& f : d)
            if (f.data.size() > 4)
                pos += static_cast<uint32_t>((f.data.size() + 1) & ~size_t{1});
    }
    for (const auto& b : blobs) {
        blobAt.push_back(pos);
        pos += static_cast<uint32_t>((b.size() + 1) & ~size_t{1});
    }
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    put32(out, dirAt[0]);
    for (size_t k = 0; k < dirs.size(); ++k) {
        const auto& d = dirs[k];
        put16(out, static_cast<uint32_t>(d.size()));
        uint32_t extra = dirAt[k] + 2 + 12 * static_cast<uint32_t>(d.size()) + 4;
        std::vector<uint8_t> tail;
        for (const TiffField& f : d) {
            put16(out, f.tag);
            put16(out, f.type);
            put32(out, f.count);
            if (f.blob >= 0) {
                put32(out, blobAt[static_cast<size_t>(f.blob)]);
            } else if (f.subDirectory) {
                put32(out, dirAt[1]);
            } else if (f.data.size() <= 4) {
                std::vector<uint8_t> inline4 = f.data;
                inline4.resize(4, 0);
                out.insert(out.end(), inline4.begin(), inline4.end());
            } else {
                put32(out, extra);
                tail.insert(tail.end(), f.data.begin(), f.data.end());
                if (f.data.size() % 2 != 0)
                    tail.push_back(0);
                extra += static_cast<uint32_t>((f.data.size() + 1) & ~size_t{1});
            }
        }
        put32(out, 0); // no next directory
        out.insert(out.end(), tail.begin(), tail.end());
    }
    for (const auto& b : blobs) {
        out.insert(out.end(), b.begin(), b.end());
        if (b.size() % 2 != 0)
            out.push_back(0);
    }
    return out;
}

// A photo-like JPEG: four coloured quarters (red, green / blue, yellow), so
// that which way up it is and whether it is this picture are plain to see.
std::vector<uint8_t> quartersJpeg(uint32_t w, uint32_t h, const std::vector<uint8_t>& exif = {}) {
    Image image;
    EXPECT_TRUE(image.create(w, h, 24));
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = image.row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const uint8_t r = (!right && !bottom) || (right && bottom) ? 230 : 20;
            const uint8_t g = right ? 220 : 20;
            const uint8_t b = !right && bottom ? 220 : 20;
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(encodeJpeg(image, 90, jpeg));
    if (exif.empty())
        return jpeg;
    // An APP1 "Exif" segment right after SOI.
    std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), exif.begin(), exif.end());
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> out = {
        0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// An EXIF block with the date taken in its EXIF directory.
std::vector<uint8_t> exifWithDate(const std::string& date) {
    TiffField pointer{0x8769, 4, 1, {0, 0, 0, 0}};
    pointer.subDirectory = true;
    return tiffFile({{ascii(0x010F, "Kestrel"), pointer}, {ascii(0x9003, date)}}, {});
}

// A digital negative: a sensor of w x h (RGGB, every site at one level, so
// that it develops to grey) and an embedded JPEG preview of the four
// quarters, previewWidth wide; orientation as EXIF numbers it.
std::vector<uint8_t> makeDng(uint32_t w, uint32_t h, uint32_t previewWidth, int orientation) {
    const uint32_t previewHeight = previewWidth * h / w;
    const std::vector<uint8_t> preview = quartersJpeg(previewWidth, previewHeight);
    std::vector<uint8_t> sensor;
    for (uint32_t i = 0; i < w * h; ++i)
        put16(sensor, 24000);
    TiffField sub{330, 4, 1, {0, 0, 0, 0}};
    sub.subDirectory = true;
    std::vector<TiffField> main = {
        longs(254, {1}),
        longs(256, {previewWidth}),
        longs(257, {previewHeight}),
        shorts(258, {8, 8, 8}),
        shorts(259, {7}),
        shorts(262, {6}),
        ascii(271, "Kestrel"),
        ascii(272, "Test Camera"),
        blobOffset(273, 0),
        shorts(274, {static_cast<uint32_t>(orientation)}),
        shorts(277, {3}),
        longs(278, {previewHeight}),
        longs(279, {static_cast<uint32_t>(preview.size())}),
        sub,
        bytes(50706, {1, 4, 0, 0}),
        ascii(50708, "Kestrel Test Camera"),
        rationals(50721, 10,
                  {10000, 10000, 0, 10000, 0, 10000, 0, 10000, 10000, 10000, 0, 10000, 0, 10000, 0,
                   10000, 10000, 10000}),
        rationals(50728, 5, {1, 1, 1, 1, 1, 1}),
        shorts(50778, {21}),
    };
    std::vector<TiffField> raw = {
        longs(254, {0}),       longs(256, {w}),
        longs(257, {h}),       shorts(258, {16}),
        shorts(259, {1}),      shorts(262, {32803}),
        blobOffset(273, 1),    shorts(277, {1}),
        longs(278, {h}),       longs(279, {static_cast<uint32_t>(sensor.size())}),
        shorts(33421, {2, 2}), bytes(33422, {0, 1, 1, 2}),
        longs(50717, {65535}),
    };
    return tiffFile({main, raw}, {preview, sensor});
}

// A linear (demosaiced, three samples a pixel) DNG whose directory claims a
// w x h sensor while its data is a few bytes: LibRaw sizes its buffers by
// the directory before it reads the data.
std::vector<uint8_t> linearDngClaiming(uint32_t w, uint32_t h) {
    const std::vector<uint8_t> sensor(64, 0x40);
    std::vector<TiffField> main = {
        longs(254, {0}),
        longs(256, {w}),
        longs(257, {h}),
        shorts(258, {16, 16, 16}),
        shorts(259, {1}),
        shorts(262, {34892}),
        ascii(271, "Kestrel"),
        ascii(272, "Test Camera"),
        blobOffset(273, 0),
        shorts(277, {3}),
        longs(278, {h}),
        longs(279, {w * 6 * h}),
        bytes(50706, {1, 4, 0, 0}),
        ascii(50708, "Kestrel Test Camera"),
        longs(50717, {65535}),
    };
    return tiffFile({main}, {sensor});
}

// A TIFF that claims a picture far larger than kestrel-pack converts.
std::vector<uint8_t> hugeTiff() {
    return tiffFile({{longs(256, {20000}), longs(257, {20000}), shorts(258, {8}), shorts(259, {1}),
                      shorts(262, {1}), blobOffset(273, 0), shorts(277, {1}), longs(278, {20000}),
                      longs(279, {16})}},
                    {std::vector<uint8_t>(16, 0x80)});
}

// RGB of what the engine shows of stored bytes.
struct Shown {
    uint32_t width = 0, height = 0;
    Image image;
    RgbQuad at(double fx, double fy) const {
        return image.pixelColor(static_cast<uint32_t>(fx * width),
                                static_cast<uint32_t>(fy * height));
    }
};

bool show(const std::vector<uint8_t>& data, Shown& out) {
    if (!out.image.decode(data.data(), data.size(), detectImageFormat(data.data(), data.size())))
        return false;
    out.width = out.image.width();
    out.height = out.image.height();
    return true;
}

bool isRed(const RgbQuad& c) {
    return c.red > 150 && c.green < 90 && c.blue < 90;
}

bool isGrey(const RgbQuad& c) {
    return std::abs(int{c.red} - int{c.green}) < 40 && std::abs(int{c.blue} - int{c.green}) < 40;
}

class PackFolderTest : public testing::Test {
protected:
    // Runs the tool; its exit code, and its output (both streams) in out_.
    int run(const std::string& args) {
        const std::string command = "'" + std::string(KESTREL_PACK_PATH) + "' " + args + " >'" +
                                    dir_.file("out.txt") + "' 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        out_ = std::string();
        const std::vector<uint8_t> text = readBytes(dir_.file("out.txt"));
        out_.assign(text.begin(), text.end());
        return status == -1 ? -1 : WEXITSTATUS(status);
    }
    std::string q(const fs::path& p) const { return "'" + p.string() + "'"; }
    void write(const fs::path& p, const std::vector<uint8_t>& data) {
        fs::create_directories(p.parent_path());
        writeBytes(p.string(), data);
    }
    int quick(const fs::path& folder, const std::string& options, const fs::path& store) {
        return run("build --quick " + q(folder) + " --title T --publisher P -o " + q(store) + " " +
                   options);
    }
    std::vector<std::string> captions(const fs::path& store) {
        ContentStore content;
        std::vector<std::string> out;
        if (!content.openPath(store.string(), true))
            return out;
        LoadedContent c{};
        loadStoreDescriptors(content, c);
        for (uint32_t i = 0; i < c.itemCount; ++i) {
            ItemInfo info{};
            readItemInfo(content, i, info);
            out.push_back(fieldText(info.caption));
        }
        return out;
    }
    std::vector<uint8_t> item(const fs::path& store, uint32_t index) {
        ContentStore content;
        std::vector<uint8_t> data;
        EXPECT_TRUE(content.openPath(store.string(), true));
        EXPECT_TRUE(readItemData(content, index, data));
        return data;
    }

    // The photo library: nested folders with pictures, a RAW+JPEG pair, a
    // RAW alone, files that are not pictures, a damaged JPEG, an empty file,
    // an oversized TIFF, hidden and system files, and links.
    fs::path makeLibrary() {
        const fs::path root = dir_.path() / "Photos";
        const fs::path coast = root / "2024" / "July - Coast";
        write(coast / "IMG_10.jpg", quartersJpeg(64, 48));
        write(coast / "IMG_9.jpg", quartersJpeg(64, 48, exifWithDate("2024:07:14 15:32:09")));
        write(coast / "IMG_0001.JPG", quartersJpeg(64, 48));
        write(coast / "IMG_0001.dng", makeDng(64, 48, 64, 1));
        write(coast / "notes.txt", bytesOf("the tide was out"));
        write(coast / "clip.mp4", bytesOf(std::string("\0\0\0\x18"
                                                      "ftypisom\0\0\0\0isom",
                                                      20)));
        write(root / "2024" / "raw-only.dng", makeDng(64, 48, 64, 1));
        std::vector<uint8_t> broken = quartersJpeg(64, 48);
        broken.resize(200); // the scan data stops short
        for (size_t i = 120; i < broken.size(); ++i)
            broken[i] = static_cast<uint8_t>(i * 37);
        write(root / "broken.jpg", broken);
        write(root / "empty.jpg", {});
        write(root / "huge.tif", hugeTiff());
        write(root / "a.jpg", quartersJpeg(64, 48));
        write(root / ".hidden.jpg", quartersJpeg(64, 48));
        write(root / "Thumbs.db", bytesOf("cache"));
        write(root / ".thumbnails" / "x.jpg", quartersJpeg(16, 12));
        write(dir_.path() / "outside" / "elsewhere.jpg", quartersJpeg(64, 48));
        fs::create_symlink(dir_.path() / "outside" / "elsewhere.jpg", root / "link-out.jpg");
        fs::create_symlink(dir_.path() / "outside", root / "link-dir");
        fs::create_symlink(root / "a.jpg", root / "link-in.jpg");
        return root;
    }

    TempDir dir_;
    std::string out_;
};

// --- Natural order ----------------------------------------------------------

TEST(PackNaturalOrderTest, NumbersCompareByValueAndFoldersOneByOne) {
    const std::vector<std::string> sorted = {
        "2024/July - Coast/IMG_0001.JPG",
        "2024/July - Coast/IMG_9.jpg",
        "2024/July - Coast/IMG_10.jpg",
        "2024/July - Coast/img_11.jpg",
        "2024/raw-only.dng",
        "2024-extra.jpg",
        "a.jpg",
        "a1.jpg",
        "a01b.jpg",
        "a1b.jpg",
        "a2.jpg",
        "B.jpg",
    };
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t k = 0; k < sorted.size(); ++k)
            EXPECT_EQ(naturalPathLess(sorted[i], sorted[k]), i < k)
                << sorted[i] << " / " << sorted[k];
    EXPECT_TRUE(naturalLess("IMG_9.jpg", "IMG_10.jpg"));
    EXPECT_FALSE(naturalLess("IMG_10.jpg", "IMG_9.jpg"));
    EXPECT_TRUE(naturalLess("x99999999999999999999999", "x100000000000000000000000"));
}

// --- A real folder ----------------------------------------------------------

TEST_F(PackFolderTest, ALibraryBuildsPastEveryBadFileAndCountsThem) {
    const fs::path root = makeLibrary();
    const fs::path store = dir_.path() / "lib.ibx";
    ASSERT_EQ(quick(root, "--jobs 2", store), 0) << out_;
    // Every file left out is named with its reason, in path order, then counted.
    const char* const expected[] = {
        "passed over 2024/July - Coast/clip.mp4: not a ",
        "passed over 2024/July - Coast/IMG_0001.dng: a RAW file beside the camera's JPEG "
        "IMG_0001.JPG, which is taken instead (--raw-too takes both)",
        "passed over 2024/July - Coast/notes.txt: not a ",
        "passed over broken.jpg: damaged JPEG picture",
        "passed over empty.jpg: an empty file",
        "passed over huge.tif: is 20000 x 20000 pixels, larger than kestrel-pack converts",
        "passed over link-dir: a link to a folder (links are not followed)",
        "passed over link-out.jpg: a link to a file outside the folder",
        "6 pictures packed, 8 files passed over: 2 not pictures, 2 links, 1 empty, 1 damaged, "
        "1 too large, 1 RAW beside JPEG\n",
    };
    size_t at = 0;
    for (const char* line : expected) {
        const size_t found = out_.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out_;
        at = found;
    }
    EXPECT_EQ(out_.find("hidden"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("Thumbs.db"), std::string::npos) << out_;
    EXPECT_EQ(out_.find("thumbnails"), std::string::npos) << out_;
    EXPECT_NE(out_.find("(6 items)"), std::string::npos) << out_;
    // Natural path order; the link inside the folder is taken.
    EXPECT_EQ(captions(store), (std::vector<std::string>{"IMG_0001", "IMG_9", "IMG_10", "raw-only",
                                                         "a", "link-in"}));
}

TEST_F(PackFolderTest, StrictStopsAtTheFirstDamagedPictureAndNoRecurseStaysInTheFolder) {
    const fs::path root = makeLibrary();
    const fs::path store = dir_.path() / "lib.ibx";
    EXPECT_EQ(quick(root, "--strict", store), 1) << out_;
    EXPECT_NE(out_.find("broken.jpg: damaged JPEG picture"), std::string::npos) << out_;
    EXPECT_FALSE(fs::exists(store));

    ASSERT_EQ(quick(root, "--no-recurse", store), 0) << out_;
    EXPECT_NE(out_.find("passed over 2024: a folder (not looked into with --no-recurse)"),
              std::string::npos)
        << out_;
    EXPECT_EQ(captions(store), (std::vector<std::string>{"a", "link-in"}));

    // A manifest names its files: a damaged one still stops the build.
    write(dir_.path() / "show.json",
          bytesOf("{\"title\": \"T\", \"publisher\": \"P\", \"items\": [{\"image\": "
                  "\"Photos/a.jpg\"}, {\"image\": \"Photos/broken.jpg\"}]}"));
    EXPECT_EQ(run("build " + q(dir_.path() / "show.json")), 1) << out_;
    EXPECT_NE(out_.find("show.json: items[1]: "), std::string::npos) << out_;
    EXPECT_NE(out_.find("broken.jpg: damaged JPEG picture"), std::string::npos) << out_;
    EXPECT_FALSE(fs::exists(dir_.path() / "show.ibx"));
}

TEST_F(PackFolderTest, CaptionsComeFromTheChosenSource) {
    const fs::path root = dir_.path() / "Trip";
    write(root / "Coast" / "IMG_9.jpg", quartersJpeg(32, 24, exifWithDate("2024:07:14 15:32:09")));
    write(root / "IMG_1.jpg", quartersJpeg(32, 24));
    const fs::path store = dir_.path() / "c.ibx";
    struct Case {
        const char* option;
        std::vector<std::string> captions;
        int32_t location; // captions shown only when the author chose them
    } cases[] = {
        {"", {"IMG_9", "IMG_1"}, 0},
        {"--captions file", {"IMG_9", "IMG_1"}, 5},
        {"--captions folder", {"Coast", "Trip"}, 5},
        {"--captions date", {"2024-07-14", ""}, 5},
        {"--captions none", {"", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        ASSERT_EQ(quick(root, c.option, store), 0) << out_;
        EXPECT_EQ(captions(store), c.captions);
        ContentStore content;
        ASSERT_TRUE(content.openPath(store.string(), true));
        LoadedContent loaded{};
        loadStoreDescriptors(content, loaded);
        EXPECT_EQ(loaded.settings.captions.location, c.location);
    }
    EXPECT_EQ(quick(root, "--captions title", store), 2) << out_;
    EXPECT_NE(out_.find("--captions: must be none, file, folder or date"), std::string::npos);
}

TEST_F(PackFolderTest, OneWorkerAndManyWriteTheSameStore) {
    const fs::path root = makeLibrary();
    for (int i = 0; i < 12; ++i)
        write(root / "more" / ("p" + std::to_string(i) + ".jpg"),
              quartersJpeg(40 + static_cast<uint32_t>(i) * 8, 30 + static_cast<uint32_t>(i) * 4));
    // The report too is the same, but for the store's name.
    auto report = [&]() { return out_.substr(0, out_.find("\nwrote ")); };
    ASSERT_EQ(quick(root, "--jobs 1 --fit 48x48", dir_.path() / "one.ibx"), 0) << out_;
    const std::string sequential = report();
    ASSERT_EQ(quick(root, "--jobs 4 --fit 48x48", dir_.path() / "four.ibx"), 0) << out_;
    EXPECT_EQ(report(), sequential);
    EXPECT_NE(sequential.find("18 pictures packed, 8 files passed over"), std::string::npos);
    const std::vector<uint8_t> one = readBytes((dir_.path() / "one.ibx").string());
    EXPECT_GT(one.size(), 1000u);
    EXPECT_EQ(one, readBytes((dir_.path() / "four.ibx").string()));
    EXPECT_EQ(quick(root, "--jobs 0", dir_.path() / "x.ibx"), 2) << out_;
}

// --- Camera RAW files -------------------------------------------------------

TEST_F(PackFolderTest, RawFilesGiveTheirPreviewOrAreDeveloped) {
    if (!rawFormatsBuiltIn())
        GTEST_SKIP() << "this build has no RAW decoder";
    struct Case {
        const char* name;
        uint32_t previewWidth;
        int orientation;
        const char* fit;
        uint32_t width, height; // as shown
        bool preview;           // the camera's JPEG (red top-left) or the developed grey
    } cases[] = {
        {"large-preview.dng", 128, 1, "--fit 64x64", 64, 48, true},
        {"turned-preview.dng", 128, 6, "--fit 64x64", 48, 64, true},
        {"full-preview.dng", 128, 1, "", 128, 96, true},
        {"small-preview.dng", 32, 1, "--fit 64x64", 64, 48, false},
        {"small-preview-full.dng", 32, 1, "", 128, 96, false},
        {"turned-developed.dng", 32, 6, "--fit 100x100", 75, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_.path() / c.name;
        write(folder / c.name, makeDng(128, 96, c.previewWidth, c.orientation));
        const fs::path store = dir_.path() / "raw.ibx";
        ASSERT_EQ(quick(folder, c.fit, store), 0) << out_;
        Shown shown;
        ASSERT_TRUE(show(item(store, 0), shown));
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        const RgbQuad corner = shown.at(0.1, 0.1);
        if (c.preview && c.orientation == 6) // turned a quarter clockwise: blue top-left
            EXPECT_TRUE(corner.blue > 150 && corner.red < 90) << int{corner.red};
        else if (c.preview)
            EXPECT_TRUE(isRed(corner)) << int{corner.red} << " " << int{corner.green};
        else
            EXPECT_TRUE(isGrey(corner))
                << int{corner.red} << " " << int{corner.green} << " " << int{corner.blue};
    }
}

TEST_F(PackFolderTest, RawBesideJpegIsTakenOnlyWithRawToo) {
    if (!rawFormatsBuiltIn())
        GTEST_SKIP() << "this build has no RAW decoder";
    const fs::path folder = dir_.path() / "pair";
    write(folder / "DSC_0042.JPG", quartersJpeg(64, 48));
    write(folder / "DSC_0042.NEF.dng", makeDng(64, 48, 64, 1)); // another name: no pair
    write(folder / "dsc_0042.dng", makeDng(64, 48, 64, 1));
    const fs::path store = dir_.path() / "pair.ibx";
    ASSERT_EQ(quick(folder, "", store), 0) << out_;
    EXPECT_EQ(captions(store), (std::vector<std::string>{"DSC_0042", "DSC_0042.NEF"}));
    EXPECT_NE(out_.find("1 RAW beside JPEG"), std::string::npos) << out_;
    ASSERT_EQ(quick(folder, "--raw-too", store), 0) << out_;
    // Natural order ignores case: ".dng" before ".JPG".
    EXPECT_EQ(captions(store), (std::vector<std::string>{"dsc_0042", "DSC_0042", "DSC_0042.NEF"}));
}

// Sigma X3F and files without a common RAW header (told by their size
// alone) never reach LibRaw unless --allow-rare-raw asks for them.
TEST_F(PackFolderTest, RareRawFormatsReachLibRawOnlyWhenAllowed) {
    if (!rawFormatsBuiltIn())
        GTEST_SKIP() << "this build has no RAW decoder";
    const fs::path folder = dir_.path() / "rare";
    std::vector<uint8_t> x3f = bytesOf("FOVb");
    x3f.resize(4096, 0x5A);
    write(folder / "a.x3f", x3f);
    std::vector<uint8_t> headless(4096, 0x33);
    write(folder / "b.nef", headless); // a RAW name, and no header of a RAW format
    write(folder / "c.raw", headless); // a size-identified format's name
    write(folder / "d.dng", makeDng(64, 48, 64, 1));
    const fs::path store = dir_.path() / "rare.ibx";
    ASSERT_EQ(quick(folder, "", store), 0) << out_;
    for (const char* line :
         {"passed over a.x3f: a Sigma X3F file, a rare camera RAW format that kestrel-pack leaves "
          "out (--allow-rare-raw takes it)",
          "passed over b.nef: a camera RAW file without the header of a common RAW format",
          "passed over c.raw: not a ", "1 picture packed"})
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
    ASSERT_EQ(quick(folder, "--allow-rare-raw", store), 0) << out_;
    for (const char* line : {"passed over a.x3f: damaged camera RAW file",
                             "passed over b.nef: damaged camera RAW file",
                             "passed over c.raw: damaged camera RAW file"})
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
    allowRareRawFormats(false);
    EXPECT_FALSE(isRawFileName("c.RAW"));
    EXPECT_FALSE(isRawFileName("a.x3f"));
    EXPECT_TRUE(isRawFileName("d.NEF"));
}

// LibRaw's own ceiling on sensor memory: a file whose directory claims more
// is refused before LibRaw takes the memory.
TEST(PackRawTest, LibRawsMemoryIsLimited) {
    if (!rawFormatsBuiltIn())
        GTEST_SKIP() << "this build has no RAW decoder";
    // 9000 x 8000 is inside the imaging limits, but four 16-bit channels of
    // it take 576 MB.
    const std::vector<uint8_t> dng = linearDngClaiming(9000, 8000);
    std::vector<uint8_t> preview;
    RgbaPicture picture;
    int orientation = 1;
    PictureError error;
    EXPECT_FALSE(decodeRaw(dng.data(), dng.size(), {}, true, preview, picture, orientation, error));
    EXPECT_NE(error.text.find("needs more than 512 MB"), std::string::npos) << error.text;
    EXPECT_EQ(error.problem, PictureProblem::TooLarge) << error.text;
}

// A picture that does not convert says which kind of fault it is, for the
// quick build's counts; the kind comes from where the fault arose, whatever
// the message says.
TEST(PackPictureProblemTest, EveryFaultCarriesItsKind) {
    // SOI and an EXIF segment that claims more bytes than there are.
    const std::vector<uint8_t> brokenJpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0,
                                             'E',  'x',  'i',  'f',  0,    0};
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fileName;
        bool builtIn; // this build converts the format
        PictureProblem problem;
        const char* text;
    } cases[] = {
        {"text", bytesOf("just some text"), "a.txt", true, PictureProblem::NotPicture, "not a "},
        {"damaged JPEG", brokenJpeg, "b.jpg", true, PictureProblem::Damaged,
         "damaged JPEG picture"},
        {"huge TIFF", hugeTiff(), "c.tif", libraryFormatsBuiltIn(), PictureProblem::TooLarge,
         "is 20000 x 20000 pixels, larger than kestrel-pack converts"},
        {"RAW beyond LibRaw's memory", linearDngClaiming(9000, 8000), "d.dng", rawFormatsBuiltIn(),
         PictureProblem::TooLarge, "needs more than 512 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = c.bytes;
        std::string error;
        PictureProblem problem = PictureProblem::None;
        EXPECT_FALSE(preparePicture(data, {1920, 1080}, error, nullptr, &problem, c.fileName));
        EXPECT_EQ(data, c.bytes);
        if (!c.builtIn) {
            EXPECT_EQ(problem, PictureProblem::NeedsLinux) << error;
            continue;
        }
        EXPECT_EQ(problem, c.problem) << error;
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
    }
}

TEST(PackRawSniffTest, RawFilesAreToldFromTiffPictures) {
    const std::vector<uint8_t> dng = makeDng(16, 12, 16, 1);
    EXPECT_EQ(sniffPictureFormat(dng.data(), dng.size()), PictureFormat::Raw);
    const std::vector<uint8_t> tiff = hugeTiff();
    EXPECT_EQ(sniffPictureFormat(tiff.data(), tiff.size()), PictureFormat::Tiff);
    // NEF, ARW and PEF files are TIFF files to the eye: their name tells.
    EXPECT_EQ(sniffPictureFile(tiff.data(), tiff.size(), "DSC_0001.NEF"), PictureFormat::Raw);
    EXPECT_EQ(sniffPictureFile(tiff.data(), tiff.size(), "scan.tif"), PictureFormat::Tiff);
    std::vector<uint8_t> cr2 = tiff;
    cr2[8] = 'C';
    cr2[9] = 'R';
    EXPECT_EQ(sniffPictureFormat(cr2.data(), cr2.size()), PictureFormat::Raw);
    const std::string raf = "FUJIFILMCCD-RAW 0201FF383501";
    EXPECT_EQ(sniffPictureFormat(reinterpret_cast<const uint8_t*>(raf.data()), raf.size()),
              PictureFormat::Raw);
    const std::vector<uint8_t> text = bytesOf("not a picture at all, but named like one");
    EXPECT_EQ(sniffPictureFile(text.data(), text.size(), "x.jpg"), PictureFormat::Unknown);
}

// A named pipe, and a link to one, are passed over before they are opened:
// opening a pipe waits for a writer, and the build would hang. Should the tool
// open it all the same, a watcher here opens the other end (so the test ends)
// and the test fails.
TEST_F(PackFolderTest, PipesAreNeverOpened) {
    const fs::path folder = dir_.path() / "pipes";
    write(folder / "a.jpg", quartersJpeg(64, 48));
    ASSERT_EQ(mkfifo((folder / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink(folder / "pipe.jpg", folder / "to-pipe.jpg");
    std::atomic<bool> finished{false}, opened{false};
    std::thread watcher([&] {
        while (!finished) {
            // Succeeds only while a reader has the pipe open.
            const int fd = ::open((folder / "pipe.jpg").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd); // the reader sees the end of the file
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int code = quick(folder, "", dir_.path() / "pipes.ibx");
    finished = true;
    watcher.join();
    EXPECT_FALSE(opened) << out_;
    EXPECT_EQ(code, 0) << out_;
    EXPECT_NE(out_.find("passed over pipe.jpg: not a regular file"), std::string::npos) << out_;
    EXPECT_NE(out_.find("passed over to-pipe.jpg: a link to something that is not a regular file"),
              std::string::npos)
        << out_;
    EXPECT_NE(out_.find("1 picture packed"), std::string::npos) << out_;
}

// --- Command-line conventions -------------------------------------------------

// A command given too few arguments prints its usage line alone; a wrong
// value is named first, before the usage. Both exit with 2.
TEST_F(PackFolderTest, MissingArgumentsGiveTheUsageLine) {
    const struct {
        const char* args;
        const char* output; // the whole output, or (ending in a blank) how it begins
    } cases[] = {
        {"list", "usage: kestrel-pack list STORE\n"},
        {"extract --raw a b c", "usage: kestrel-pack extract [--raw] STORE GROUP NAME OUTPUT\n"},
        {"pack", "usage: kestrel-pack pack OUTPUT GROUP/NAME=FILE ...\n"},
        {"check --allow-network-folders",
         "usage: kestrel-pack check [--allow-network-folders] STORE...\n"},
        {"installer --tiller",
         "usage: kestrel-pack installer STORE [--tiller] [--arch x64|x86] [--engine-dir DIR] "
         "[--version X.Y.Z] [--allow-outside] [--allow-network-folders] [-o NAME.msi]\n"},
        {"build a.json --jobs 0",
         "kestrel-pack: build: --jobs: needs a number of workers from 1 to 256\n"
         "usage: kestrel-pack build MANIFEST.json [-o OUT.ibx] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), 2);
        const std::string output = c.output;
        EXPECT_EQ(output.back() == ' ' ? out_.substr(0, output.size()) : out_, output);
    }
}

TEST_F(PackFolderTest, EveryCommandHasHelpAndUsageErrorsExitWithTwo) {
    ASSERT_EQ(run("--version"), 0) << out_;
    EXPECT_EQ(out_.rfind("kestrel-pack ", 0), 0u) << out_;
    ASSERT_EQ(run("--help"), 0) << out_;
    EXPECT_NE(out_.find("exit codes: 0 done, 1 input refused"), std::string::npos) << out_;
    for (const char* command : {"build", "list", "extract", "pack", "check", "installer"}) {
        SCOPED_TRACE(command);
        const std::string usage = std::string("usage: kestrel-pack ") + command + " ";
        ASSERT_EQ(run(std::string(command) + " --help"), 0) << out_;
        EXPECT_EQ(out_.rfind(usage, 0), 0u) << out_;
        EXPECT_NE(out_.find("exit codes:"), std::string::npos) << out_;
        const std::string help = out_;
        ASSERT_EQ(run(std::string("help ") + command), 0) << out_;
        EXPECT_EQ(out_, help);
        EXPECT_EQ(run(std::string(command) + " --no-such-option x"), 2) << out_;
        EXPECT_NE(out_.find("--no-such-option: unknown option"), std::string::npos) << out_;
        EXPECT_NE(out_.find(usage), std::string::npos) << out_;
    }
    EXPECT_NE(run("build --help"), 2);
    EXPECT_NE(out_.find("--captions SOURCE"), std::string::npos) << out_;
    EXPECT_EQ(run("help frobnicate"), 2) << out_;
    EXPECT_EQ(run("frobnicate"), 2) << out_;
    EXPECT_EQ(run(""), 2) << out_;
    EXPECT_EQ(run("build"), 2) << out_;
    EXPECT_EQ(run("build --fit"), 2) << out_;
    // A value that looks like an option is still a value.
    const fs::path root = dir_.path() / "p";
    write(root / "a.jpg", quartersJpeg(16, 16));
    EXPECT_EQ(run("build --quick " + q(root) + " --title -dash- --publisher P -o " +
                  q(dir_.path() / "d.ibx")),
              0)
        << out_;
    // Input the tool refuses is exit code 1.
    EXPECT_EQ(run("build --quick " + q(dir_.path() / "missing") + " --title T --publisher P"), 1)
        << out_;
}

} // namespace
