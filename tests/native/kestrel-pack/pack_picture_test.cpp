// kestrel-pack's picture conversion: every input format and every EXIF
// orientation comes out upright and right-coloured in a format the engine
// decodes, compared with ImageMagick's decode of the original; damaged files
// are refused with their name. Fixtures are made with ImageMagick (and webpmux
// for WebP's EXIF chunk) at test time; without them the tests fail under CI
// and are skipped elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "imaging/image.h"
#include "tests/native/store/store_test_util.h"
#include "tools/kestrel-pack/picture_convert.h"

using namespace store_test;

namespace {

// Only the exact value "true" counts; "1" or "TRUE" leave the tests in skip mode.
bool underCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Asks the shell's command -v for the tool and treats exit status 0 as found; the name is pasted
// unquoted, so it must be a plain word.
bool haveTool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A test whose fixture tool is missing fails under CI rather than passing unseen.
#define REQUIRE_TOOL(name)                                                                         \
    do {                                                                                           \
        if (!haveTool(name)) {                                                                     \
            if (underCi())                                                                         \
                FAIL() << (name) << " is needed to make the fixtures";                             \
            GTEST_SKIP() << (name) << " is not installed";                                         \
        }                                                                                          \
    } while (0)

// Wraps the text in single quotes so temp paths with spaces or shell characters stay one argument;
// the text itself must not hold a single quote.
std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

// Both output streams are discarded so ImageMagick's warnings do not clutter the test log; callers
// only compare the raw system() status with 0.
int shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// RGB pixels, top row first.
struct Pixels {
    // Width and height in pixels; rgb holds width * height * 3 bytes, row by row.
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// ImageMagick's decode of a file, turned by the file's own orientation and
// composited onto black as the engine shows transparency.
bool magickDecode(const std::string& file, const std::string& ppm, Pixels& out) {
    // -auto-orient applies the file's own orientation, -alpha remove flattens transparency onto
    // the black background, and -depth 8 makes the PPM's maximum value 255; the "ppm:" prefix
    // forces the format whatever the output name ends with.
    if (shell("convert " + shellQuoted(file) +
              " -auto-orient -background black -alpha remove -alpha off -depth 8 " +
              shellQuoted("ppm:" + ppm)) != 0)
        return false;
    // Reads the PPM header fields as text, then the pixel bytes raw.
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    unsigned maxValue = 0;
    in >> magic >> out.width >> out.height >> maxValue;
    // Consumes the single whitespace byte after the maximum value; without it that byte would be
    // read as the first red value and every channel would shift by one.
    in.get();
    // Only binary 8-bit PPM is accepted, which the -depth 8 above is meant to produce.
    if (magic != "P6" || maxValue != 255)
        return false;
    // Widening to size_t before multiplying keeps the product in size_t; a 64 x 48 fixture needs
    // 9216 bytes.
    out.rgb.resize(size_t{out.width} * out.height * 3);
    in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
    // The stream goes false if the file held fewer pixel bytes than the header promised.
    return static_cast<bool>(in);
}

// What the engine shows of stored bytes: its own decoder's picture.
bool engineDecode(const std::vector<uint8_t>& data, Pixels& out) {
    Image image;
    // The format is taken from the bytes themselves, as the engine does for stored items, not from
    // any file name.
    if (!image.decode(data.data(), data.size(), detectImageFormat(data.data(), data.size())))
        return false;
    out.width = image.width();
    out.height = image.height();
    // Cleared so a reused Pixels does not keep an earlier picture's bytes.
    out.rgb.clear();
    // Row by row, top row first, three bytes per pixel: the same order as the PPM, so samePicture
    // can compare by index.
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            const RgbQuad c = image.pixelColor(x, y);
            out.rgb.insert(out.rgb.end(), {c.red, c.green, c.blue});
        }
    return true;
}

// Same size, and a mean difference per channel of at most maxMean. A turned or
// mirrored picture swaps the coloured quarters of the fixtures: a mean far
// above any codec's error.
testing::AssertionResult samePicture(const Pixels& got, const Pixels& want, double maxMean) {
    // Size is checked first; with equal sizes both buffers hold width * height * 3 bytes, so
    // indexing want.rgb by got's indices stays in range.
    if (got.width != want.width || got.height != want.height)
        return testing::AssertionFailure() << "size " << got.width << "x" << got.height
                                           << ", expected " << want.width << "x" << want.height;
    double total = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i)
        total += std::abs(int{got.rgb[i]} - int{want.rgb[i]});
    // An empty picture counts as identical rather than dividing by zero. The mean is over channel
    // bytes: one channel off by 255 in a 64 x 48 picture gives 255 / 9216, about 0.03, while
    // swapping the red and lime quarters moves two channels by 255 over a quarter of the pixels, a
    // mean near 42.
    const double mean = got.rgb.empty() ? 0 : total / static_cast<double>(got.rgb.size());
    if (mean > maxMean)
        return testing::AssertionFailure() << "mean difference " << mean << " > " << maxMean;
    return testing::AssertionSuccess();
}

// Four coloured quarters (which way up is plain to see) under a radial shade,
// so the picture has over a thousand colours, like a photo; or the flat
// quarters alone, four colours, like a drawing.
const char* const kPhotoSource =
    "-size 64x48 xc:red -fill lime -draw 'rectangle 32,0 63,23' -fill blue "
    "-draw 'rectangle 0,24 31,47' -fill yellow -draw 'rectangle 32,24 63,47' "
    "\\( -size 64x48 radial-gradient:white-gray30 \\) -compose multiply -composite";
// The quarters are each 32 x 24: red top left, lime top right, blue bottom left, yellow bottom
// right.
const char* const kDrawingSource =
    "-size 64x48 xc:red -fill lime -draw 'rectangle 32,0 63,23' -fill blue "
    "-draw 'rectangle 0,24 31,47' -fill yellow -draw 'rectangle 32,24 63,47'";

// A JPEG APP1 segment with an EXIF block that holds only the orientation.
std::vector<uint8_t> exifBlock(int orientation, bool bigEndian) {
    // Writes 16 bits in the block's byte order: most significant byte first for big-endian.
    auto u16 = [&](std::vector<uint8_t>& v, unsigned n) {
        if (bigEndian)
            v.insert(v.end(), {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        else
            v.insert(v.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
    };
    // A 32-bit value as two 16-bit halves, high half first only when big-endian.
    auto u32 = [&](std::vector<uint8_t>& v, unsigned n) {
        if (bigEndian) {
            u16(v, n >> 16);
            u16(v, n & 0xFFFF);
        } else {
            u16(v, n & 0xFFFF);
            u16(v, n >> 16);
        }
    };
    // TIFF header: byte-order mark, the number 42, then the first directory's offset, 8, which is
    // just past these 8 header bytes (2 + 2 + 4). The returned bytes are the TIFF block only,
    // without any JPEG marker or "Exif" prefix.
    std::vector<uint8_t> tiff = bigEndian ? bytesOf("MM") : bytesOf("II");
    u16(tiff, 42);
    u32(tiff, 8);
    // Two entries, the orientation second, so the walk over entries is tested.
    u16(tiff, 2);
    // Each entry is tag, type, count and a 4-byte value field; type 2 (ASCII) with count 4 fits
    // "KPT" and its terminator inside that field, so no data lies outside the directory.
    u16(tiff, 0x010F); // Make, ASCII, 4 bytes in place
    u16(tiff, 2);
    u32(tiff, 4);
    tiff.insert(tiff.end(), {'K', 'P', 'T', 0});
    // Type 3 (SHORT), count 1: the orientation fills the first two bytes of the value field and
    // the zero below pads the other two.
    u16(tiff, 0x0112);
    u16(tiff, 3);
    u32(tiff, 1);
    u16(tiff, static_cast<unsigned>(orientation));
    u16(tiff, 0);
    // A next-directory offset of 0 ends the chain; the whole block is 8 + 2 + 2 * 12 + 4 = 38
    // bytes.
    u32(tiff, 0);
    return tiff;
}

// Puts an APP1 segment right after the 2-byte SOI of an existing JPEG, before everything
// ImageMagick wrote; the input must start with SOI.
std::vector<uint8_t> withExif(const std::vector<uint8_t>& jpeg, int orientation, bool bigEndian) {
    std::vector<uint8_t> payload = bytesOf(std::string("Exif\0\0", 6));
    const std::vector<uint8_t> tiff = exifBlock(orientation, bigEndian);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    // The length field counts its own two bytes but not the marker: 6 prefix bytes + 38 TIFF bytes
    // + 2 = 46.
    const size_t length = payload.size() + 2;
    std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2); // SOI
    out.insert(out.end(),
               {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Indexed by the EXIF value itself, so entry 0 is unused; the names are those ImageMagick's
// -orient option takes.
const char* const kOrientationNames[9] = {"",           "TopLeft", "TopRight", "BottomRight",
                                          "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                          "LeftBottom"};

class PackPictureTest : public testing::Test {
protected:
    // FAIL and GTEST_SKIP inside SetUp stop the test body from running, so no test here calls
    // convert without it.
    void SetUp() override { REQUIRE_TOOL("convert"); }

    // Makes a fixture: ImageMagick's source drawing written with the options.
    std::string make(const std::string& name, const char* source, const std::string& options) {
        const std::string file = dir_.file(name);
        // EXPECT rather than ASSERT because the function returns a value; a failed convert is
        // recorded and the later reads fail on the missing file.
        EXPECT_EQ(shell("convert " + std::string(source) + " " + options + " " + shellQuoted(file)),
                  0)
            << name;
        return file;
    }

    // Converts the file and compares what the engine shows with ImageMagick.
    void expectUpright(const std::string& file, double maxMean, PictureChange expectedChange,
                       FitBox fit = {}) {
        // Labels every failure below with the fixture's path, since the callers loop over many
        // files.
        SCOPED_TRACE(file);
        std::vector<uint8_t> data = readBytes(file);
        // Unchanged copy for the byte-for-byte check when the picture is kept.
        const std::vector<uint8_t> original = data;
        std::string error;
        PictureChange change = PictureChange::Kept;
        ASSERT_TRUE(preparePicture(data, fit, error, &change)) << error;
        // Cast to int so gtest can print the two enum values when they differ.
        EXPECT_EQ(static_cast<int>(change), static_cast<int>(expectedChange));
        if (change == PictureChange::Kept) {
            EXPECT_EQ(data, original) << "kept pictures are stored byte for byte";
        }
        // Whatever preparePicture chose, its output must be a format the engine shows.
        EXPECT_TRUE(engineShowsFormat(sniffPictureFormat(data.data(), data.size())));
        Pixels shown, expected;
        ASSERT_TRUE(engineDecode(data, shown)) << "the engine cannot decode the result";
        // The expected picture comes from the original file, not the converted bytes, so a lost
        // orientation or a colour change in conversion shows up as a difference.
        ASSERT_TRUE(magickDecode(file, dir_.file("expected.ppm"), expected));
        EXPECT_TRUE(samePicture(shown, expected, maxMean));
    }

    TempDir dir_;
};

// Lossy sources get a mean of 4.0 for re-encoding error; JPEG, PNG, BMP and GIF are expected to be
// kept as they are, and a plain JP2 to come out as a code stream with a tight bound of 1.0.
TEST_F(PackPictureTest, EveryFormatComesOutRightColoured) {
    struct Case {
        const char* name;
        const char* options;
        double maxMean; // lossy sources are stored again as JPEG
        PictureChange change;
    } cases[] = {
        {"photo.webp", "-quality 90", 4.0, PictureChange::Converted},
        {"lossless.webp", "-define webp:lossless=true", 4.0, PictureChange::Converted},
        {"photo.heic", "-quality 90", 4.0, PictureChange::Converted},
        {"photo.avif", "-quality 90", 4.0, PictureChange::Converted},
        {"photo.tiff", "-compress lzw", 4.0, PictureChange::Converted},
        {"photo16.tiff", "-depth 16 -compress zip", 4.0, PictureChange::Converted},
        {"cmyk.tiff", "-colorspace cmyk -alpha off -depth 8", 4.0, PictureChange::Converted},
        {"photo.jp2", "-alpha off -depth 8 -quality 40", 1.0, PictureChange::CodeStream},
        // Channel definitions (here an alpha channel) live only in the file's header.
        {"alpha.jp2", "-alpha set -depth 8", 4.0, PictureChange::Converted},
        {"photo.jpg", "-quality 90", 1.0, PictureChange::Kept},
        {"photo.png", "", 1.0, PictureChange::Kept},
        {"photo.bmp", "", 1.0, PictureChange::Kept},
        {"photo.gif", "", 1.0, PictureChange::Kept},
    };
    // Each fixture is made fresh from the photo source with its own options, then converted and
    // compared.
    for (const Case& c : cases)
        expectUpright(make(c.name, kPhotoSource, c.options), c.maxMean, c.change);
}

// Four-colour drawings and half-transparent pictures must come out as PNG; the transparent ones
// are compared after flattening onto black, as magickDecode does.
TEST_F(PackPictureTest, DrawingsAndTransparencyBecomePng) {
    struct Case {
        const char* name;
        const char* source;
        const char* options;
    } cases[] = {
        {"drawing.tiff", kDrawingSource, ""},
        {"drawing.webp", kDrawingSource, "-define webp:lossless=true"},
        // Half transparent: kept as PNG with alpha, which the engine composes onto black.
        {"alpha.webp", kPhotoSource,
         "-alpha set -channel A -evaluate set 50% +channel "
         "-define webp:lossless=true"},
        {"alpha.tiff", kPhotoSource, "-alpha set -channel A -evaluate set 50% +channel"},
    };
    for (const Case& c : cases) {
        const std::string file = make(c.name, c.source, c.options);
        std::vector<uint8_t> data = readBytes(file);
        std::string error;
        // Converts its own copy only to check the result's format; expectUpright below reads the
        // file again and runs a second, separate conversion.
        ASSERT_TRUE(preparePicture(data, {}, error)) << c.name << ": " << error;
        EXPECT_EQ(sniffPictureFormat(data.data(), data.size()), PictureFormat::Png) << c.name;
        expectUpright(file, 1.5, PictureChange::Converted);
    }
}

TEST_F(PackPictureTest, AnimatedWebPGivesItsFirstFrame) {
    const std::string file = dir_.file("animated.webp");
    // Two frames, the second a mirrored drawing, so taking any frame but the first gives a large
    // difference.
    ASSERT_EQ(shell("convert -delay 20 \\( " + std::string(kPhotoSource) + " \\) \\( " +
                    kDrawingSource + " -flop \\) -define webp:lossless=true " + shellQuoted(file)),
              0);
    std::vector<uint8_t> data = readBytes(file);
    std::string error;
    ASSERT_TRUE(preparePicture(data, {}, error)) << error;
    Pixels shown, expected;
    ASSERT_TRUE(engineDecode(data, shown));
    // The "[0]" suffix makes ImageMagick read only the first frame.
    ASSERT_TRUE(magickDecode(file + "[0]", dir_.file("first.ppm"), expected));
    EXPECT_TRUE(samePicture(shown, expected, 4.0));
}

// Each of the eight EXIF orientations is tried in three containers: JPEG with an APP1 segment,
// TIFF with its own tag, and WebP with an EXIF chunk.
TEST_F(PackPictureTest, EveryOrientationComesOutUpright) {
    REQUIRE_TOOL("webpmux");
    const std::vector<uint8_t> jpeg = readBytes(make("plain.jpg", kPhotoSource, "-quality 95"));
    make("plain.webp", kPhotoSource, "-define webp:lossless=true");
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        // An upright JPEG (orientation 1) needs no turning and is kept; every other case must be
        // converted.
        const PictureChange change =
            orientation == 1 ? PictureChange::Kept : PictureChange::Converted;
        // JPEG: the EXIF segment, in both byte orders.
        const std::string jpegFile = dir_.file("turned" + std::to_string(orientation) + ".jpg");
        // Even orientations are written big-endian, odd ones little-endian, so both byte orders
        // are read in JPEG across the loop.
        writeBytes(jpegFile, withExif(jpeg, orientation, orientation % 2 == 0));
        expectUpright(jpegFile, 4.0, change);
        // TIFF: the file's own orientation tag.
        expectUpright(make("turned" + std::to_string(orientation) + ".tiff", kPhotoSource,
                           std::string("-orient ") + kOrientationNames[orientation]),
                      4.0, PictureChange::Converted);
        // WebP: an EXIF chunk (with the "Exif" prefix, as ImageMagick reads it).
        const std::string exif = dir_.file("orientation.exif");
        // The same 6-byte prefix as in the JPEG segment, followed by the TIFF block.
        std::vector<uint8_t> block = bytesOf(std::string("Exif\0\0", 6));
        // The opposite byte order from the JPEG case in the same pass, so every orientation is
        // read in both orders across the two containers.
        const std::vector<uint8_t> tiff = exifBlock(orientation, orientation % 2 == 1);
        block.insert(block.end(), tiff.begin(), tiff.end());
        writeBytes(exif, block);
        const std::string webp = dir_.file("turned" + std::to_string(orientation) + ".webp");
        // webpmux copies plain.webp into a new file with the EXIF chunk added; plain.webp stays
        // unchanged for the next pass.
        ASSERT_EQ(shell("webpmux -set exif " + shellQuoted(exif) + " " +
                        shellQuoted(dir_.file("plain.webp")) + " -o " + shellQuoted(webp)),
                  0);
        expectUpright(webp, 4.0, PictureChange::Converted);
    }
}

// Each case is 64 x 48 unless resized, and is fitted keeping its proportions: 32 x 32 gives 32 x
// 24, 40 x 100 gives 40 x 30, 16 x 16 gives 16 x 12; a picture already within the box stays byte
// for byte.
TEST_F(PackPictureTest, FitReducesOnlyLargerPictures) {
    struct Case {
        const char* name;
        const char* options;
        FitBox fit;
        uint32_t width, height; // as shown
        bool kept;
    } cases[] = {
        {"fits.jpg", "", {64, 48}, 64, 48, true},
        {"fits.png", "", {100, 48}, 64, 48, true},
        {"fits.gif", "", {64, 100}, 64, 48, true},
        {"wide.jpg", "", {32, 32}, 32, 24, false},
        {"wide.png", "", {40, 100}, 40, 30, false},
        {"wide.webp", "", {16, 16}, 16, 12, false},
        // Turned upright first (48 x 64), then fitted.
        {"turned.tiff", "-orient RightTop", {30, 30}, 22, 30, false},
        // A large JPEG decodes at a reduced scale, never below the fitted size.
        {"large.jpg", "-resize 800%", {100, 100}, 100, 75, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = readBytes(make(c.name, kPhotoSource, c.options));
        const std::vector<uint8_t> original = data;
        std::string error;
        ASSERT_TRUE(preparePicture(data, c.fit, error)) << error;
        // The bytes are unchanged exactly when the case expects the picture to be kept.
        EXPECT_EQ(data == original, c.kept);
        Pixels shown;
        ASSERT_TRUE(engineDecode(data, shown));
        EXPECT_EQ(shown.width, c.width);
        EXPECT_EQ(shown.height, c.height);
        // Still the same picture, seen smaller: ImageMagick's reduction of it.
        Pixels expected;
        // The "!" forces exactly the shown size, so the two pictures have equal sizes; the loose
        // 8.0 bound allows for different resampling filters.
        ASSERT_EQ(shell("convert " + shellQuoted(dir_.file(c.name)) + " -auto-orient -resize " +
                        std::to_string(c.width) + "x" + std::to_string(c.height) + "! " +
                        shellQuoted(dir_.file("small.png"))),
                  0);
        ASSERT_TRUE(magickDecode(dir_.file("small.png"), dir_.file("small.ppm"), expected));
        EXPECT_TRUE(samePicture(shown, expected, 8.0));
    }
}

// Both "x" and "X" separate the numbers. The refusals of 15x100 and 100x65536 mark limits at the
// low and high end, and spaces, signs, missing parts or extra parts are refused. The box's
// contents after a refusal are not checked.
TEST(PackPictureFitTest, ParsesWidthByHeight) {
    FitBox box;
    EXPECT_TRUE(parseFitBox("1920x1080", box));
    EXPECT_EQ(box.width, 1920u);
    EXPECT_EQ(box.height, 1080u);
    EXPECT_TRUE(parseFitBox("640X480", box));
    for (const char* bad : {"", "1920", "x1080", "1920x", "1920x1080x2", "-5x10", "15x100",
                            "100x65536", "1920 x 1080", "99999999999x5"})
        EXPECT_FALSE(parseFitBox(bad, box)) << bad;
}

// Neither refusal needs ImageMagick, so this suite runs without the SetUp check.
TEST(PackPictureFitTest, ForgedSizesAndOddBytesAreRefused) {
    std::string error;
    std::vector<uint8_t> text = bytesOf("just some text, not a picture");
    EXPECT_FALSE(preparePicture(text, {}, error));
    EXPECT_NE(error.find("not a BMP, GIF, JPEG, PNG"), std::string::npos) << error;
    // A JPEG whose EXIF segment claims more bytes than there are: no orientation.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xF0, 'E', 'x', 'i', 'f', 0, 0};
    EXPECT_EQ(sniffPictureFormat(jpeg.data(), jpeg.size()), PictureFormat::Jpeg);
    EXPECT_FALSE(preparePicture(jpeg, {1920, 1080}, error));
    EXPECT_NE(error.find("damaged JPEG picture"), std::string::npos) << error;
}

#ifdef KESTREL_PACK_PATH

// The tool itself: quick mode over a folder of every kind, damaged files,
// the manifest's fit and check's report.
class PackPictureToolTest : public PackPictureTest {
protected:
    // Runs the tool at the build-time path with both output streams in output_, returning the raw
    // system() status.
    int run(const std::string& args) {
        return std::system((std::string(shellQuoted(KESTREL_PACK_PATH)) + " " + args + " >" +
                            shellQuoted(output_) + " 2>&1")
                               .c_str());
    }
    // Reads the whole of the last run's output as one string.
    std::string output() const {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // dir_ belongs to the base class and is constructed first, so it exists when this initialiser
    // runs.
    std::string output_ = dir_.file("output.txt");
};

// Seven readable pictures are added, one of them a JPEG with EXIF orientation 6, along with a text
// file and an empty file that the tool must name and pass over; the empty "more" folder adds no
// items.
TEST_F(PackPictureToolTest, QuickBuildTakesEveryFormatAndNamesTheRest) {
    namespace fs = std::filesystem;
    const fs::path folder = dir_.path() / "photos";
    fs::create_directories(folder / "more");
    for (const char* name : {"a.heic", "b.webp", "c.avif", "d.tif", "e.jp2", "g.png"})
        make("photos/" + std::string(name), kPhotoSource, "");
    writeBytes((folder / "f.jpg").string(),
               withExif(readBytes(make("plain.jpg", kPhotoSource, "")), 6, false));
    writeBytes((folder / "notes.txt").string(), bytesOf("what these are"));
    writeBytes((folder / "empty.heic").string(), {});
    const std::string store = dir_.file("quick.ibx");
    ASSERT_EQ(run("build --quick " + shellQuoted(folder.string()) + " --title Q --publisher P -o " +
                  shellQuoted(store)),
              0)
        << output();
    const std::string report = output();
    EXPECT_NE(report.find("passed over empty.heic: an empty file"), std::string::npos) << report;
    EXPECT_NE(
        report.find(std::string("passed over notes.txt: not a ") + packerFormatList() + " picture"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("(7 items)"), std::string::npos) << report;

    ContentStore content;
    ASSERT_TRUE(content.openPath(store, true));
    // With items in name order, index 5 is f.jpg, the only one turned upright to 48 wide.
    for (uint32_t i = 0; i < 7; ++i) {
        std::vector<uint8_t> data;
        ASSERT_TRUE(readItemData(content, i, data));
        Pixels shown;
        ASSERT_TRUE(engineDecode(data, shown)) << "item " << i;
        // Every item upright: 64 x 48 wide, the EXIF-turned JPEG 48 x 64.
        EXPECT_EQ(shown.width, i == 5 ? 48u : 64u) << "item " << i;
    }
    content.close();
    // The tool's own check must pass on the store it just built.
    EXPECT_EQ(run("check " + shellQuoted(store)), 0) << output();
}

TEST_F(PackPictureToolTest, DamagedFilesAreRefusedByName) {
    struct Case {
        const char* name;
        // keep 0 is special: the EXIF-turned JPEG is kept up to the end of its APP1 segment
        // instead.
        size_t keep; // bytes of the real file kept before the damage
        bool cut;    // the rest cut off (else overwritten)
        const char* message;
    } cases[] = {
        // VP8 data decodes whatever it holds; a cut file does not.
        {"bad.webp", 60, true, "bad.webp: damaged WebP picture"},
        {"bad.heic", 40, false, "bad.heic: damaged HEIF picture"},
        {"bad.avif", 40, false, "bad.avif: damaged AVIF picture"},
        {"bad.tiff", 8, false, "bad.tiff: damaged TIFF picture"},
        {"bad.jp2", 60, false, "bad.jp2: damaged JPEG 2000 (JP2) picture"},
        {"bad.jpg", 0, false, "bad.jpg: damaged JPEG picture"}, // an EXIF-turned JPEG
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir_.file(c.name);
        std::vector<uint8_t> bytes = readBytes(make(c.name, kPhotoSource, ""));
        size_t keep = c.keep;
        // SOI (2) + marker and length (4) + "Exif" prefix (6) + the 38-byte TIFF block = 50 bytes
        // kept.
        if (keep == 0) { // SOI and the EXIF segment stay, the picture goes
            bytes = withExif(bytes, 6, false);
            keep = 2 + 4 + 6 + exifBlock(6, false).size();
        }
        // At least 64 damaged bytes follow the kept part, so the damage reaches past the headers.
        ASSERT_GT(bytes.size(), keep + 64);
        // The filler depends only on the index, so each run damages the file the same way.
        for (size_t i = keep; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(0xA5 ^ (i * 7));
        if (c.cut)
            bytes.resize(keep);
        // Removed first so the exists check below sees only what this failed build left behind.
        std::filesystem::remove(dir_.file("show.ibx"));
        writeBytes(file, bytes);
        writeBytes(dir_.file("show.json"),
                   bytesOf(std::string("{\"title\": \"T\", \"publisher\": \"P\", \"items\": "
                                       "[{\"image\": \"") +
                           c.name + "\"}]}"));
        // A damaged picture must fail the whole build, name the file in the report and leave no
        // store.
        EXPECT_NE(run("build " + shellQuoted(dir_.file("show.json"))), 0);
        EXPECT_NE(output().find(c.message), std::string::npos) << output();
        EXPECT_FALSE(std::filesystem::exists(dir_.file("show.ibx")));
    }
}

// big.png is 256 x 192 and small.jpg 64 x 48; the fit box may come from the manifest or from
// --fit, and --fit takes precedence.
TEST_F(PackPictureToolTest, ManifestFitAndCommandLineFit) {
    make("big.png", kPhotoSource, "-resize 400%"); // 256 x 192
    make("small.jpg", kPhotoSource, "");           // 64 x 48
    const std::string manifest = dir_.file("show.json");
    auto write = [&](const std::string& fit) {
        writeBytes(manifest, bytesOf("{\"title\": \"T\", \"publisher\": \"P\", " + fit +
                                     "\"items\": [{\"image\": \"big.png\"}, "
                                     "{\"image\": \"small.jpg\"}]}"));
    };
    // EXPECT rather than ASSERT, since gtest's ASSERT macros work only in functions returning
    // void.
    auto shownWidths = [&]() {
        ContentStore store;
        std::vector<uint32_t> widths;
        EXPECT_TRUE(store.openPath(dir_.file("show.ibx"), true));
        for (uint32_t i = 0; i < 2; ++i) {
            std::vector<uint8_t> data;
            Pixels shown;
            EXPECT_TRUE(readItemData(store, i, data) && engineDecode(data, shown));
            widths.push_back(shown.width);
        }
        return widths;
    };
    write("\"fit\": \"100x100\", ");
    ASSERT_EQ(run("build " + shellQuoted(manifest)), 0) << output();
    // 100 x 100 reduces big.png to 100 x 75 and leaves small.jpg at 64.
    EXPECT_EQ(shownWidths(), (std::vector<uint32_t>{100, 64}));
    // The command line's box wins over the manifest's.
    ASSERT_EQ(run("build " + shellQuoted(manifest) + " --fit 32x32"), 0) << output();
    // 32 x 32 reduces both: 32 x 24 for each.
    EXPECT_EQ(shownWidths(), (std::vector<uint32_t>{32, 32}));
    write("");
    ASSERT_EQ(run("build " + shellQuoted(manifest)), 0) << output();
    // Without a box both keep their widths.
    EXPECT_EQ(shownWidths(), (std::vector<uint32_t>{256, 64}));

    write("\"fit\": \"wide\", ");
    EXPECT_NE(run("build " + shellQuoted(manifest)), 0);
    EXPECT_NE(output().find("show.json: fit: must be \"WIDTHxHEIGHT\""), std::string::npos)
        << output();
    // 8 x 8 is refused as a box, as 15 in ParsesWidthByHeight is.
    EXPECT_NE(run("build " + shellQuoted(manifest) + " --fit 8x8"), 0);
    EXPECT_NE(output().find("--fit: needs WIDTHxHEIGHT"), std::string::npos) << output();
}

// pack stores the files as given, so the problems surface only when check runs: a WebP the engine
// does not show, a JPEG cut to 40 bytes, and a 600-byte zero block where a banner picture is
// expected; the good JPEG at item 1 must not be named.
TEST_F(PackPictureToolTest, CheckReportsPicturesTheEngineRefuses) {
    const std::string webp = make("photo.webp", kPhotoSource, "");
    const std::string jpeg = make("photo.jpg", kPhotoSource, "");
    std::vector<uint8_t> damaged = readBytes(jpeg);
    damaged.resize(40);
    writeBytes(dir_.file("cut.jpg"), damaged);
    writeBytes(dir_.file("descriptor.bin"), std::vector<uint8_t>(600, 0));
    ASSERT_EQ(run("pack " + shellQuoted(dir_.file("odd.ibx")) + " info/screensaver=" +
                  shellQuoted(dir_.file("descriptor.bin")) + " 100/0=" + shellQuoted(webp) +
                  " 100/1=" + shellQuoted(jpeg) + " 100/2=" + shellQuoted(dir_.file("cut.jpg")) +
                  " 000/015=" + shellQuoted(dir_.file("descriptor.bin"))),
              0)
        << output();
    // check exits non-zero when it finds problems and names each one, three in all.
    EXPECT_NE(run("check " + shellQuoted(dir_.file("odd.ibx"))), 0);
    const std::string report = output();
    EXPECT_NE(report.find("item 0 (100): a WebP picture, which the engine does not show"),
              std::string::npos)
        << report;
    EXPECT_EQ(report.find("item 1 (100)"), std::string::npos) << report;
    EXPECT_NE(report.find("item 2 (100): a JPEG picture that does not decode"), std::string::npos)
        << report;
    EXPECT_NE(report.find("banner picture (000/015): not a picture the engine shows"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("3 problems"), std::string::npos) << report;
}

#endif

} // namespace
