// Decoding checked against independent encoders: every flavour of every
// format is written at test time by ImageMagick (or OpenJPEG's tools, or a
// tiny PNG writer on zlib for palette depths ImageMagick will not write),
// decoded by ImageMagick or OpenJPEG as the reference and by our layer, and
// compared pixel by pixel. Without the tools the tests are skipped, except in
// CI, where they fail.
#include "imaging/image.h"
#include "tests/native/imaging/test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace imaging_test;

namespace {

constexpr int kWidth = 37;
constexpr int kHeight = 29;

// Each search restarts just past the text put in, so a replacement that itself contains `from` is
// not scanned again; for example, "{out}" becomes a path once, however many times it occurs.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// One generated file: `command` is a shell template with {src}, {alpha} and {out} placeholders,
// `decodedBpp` is the bitsPerPixel our decode must report (0 skips that check), and `tolerance` is
// the largest channel difference allowed against the reference.
struct FileCase {
    const char* name;
    const char* command;
    uint32_t decodedBpp;
    int tolerance;
};

class OracleTest : public ::testing::Test {
protected:
    // The tool check runs first, so a missing convert stops the fixture before any file is
    // written. Both sources are built here, and alpha.png is derived from src.png, so src.png must
    // be written first.
    void SetUp() override {
        KESTREL_REQUIRE_TOOL(haveTool("convert"), "ImageMagick's convert");
        src_ = dir_.path("src.png");
        alpha_ = dir_.path("alpha.png");
        // The fixed seed makes the plasma picture the same on every run, so tolerances stay
        // comparable between runs.
        ASSERT_TRUE(run("convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                        " -seed 7 plasma:fractal -depth 8 " + src_));
        // The escaped parentheses reach convert intact through the shell; the gradient, composited
        // with CopyOpacity, becomes the opacity of a copy of src.png, giving a picture whose alpha
        // runs smoothly from one edge to the other.
        ASSERT_TRUE(run("convert " + src_ + " \\( -size " + std::to_string(kWidth) + "x" +
                        std::to_string(kHeight) +
                        " gradient: \\) -alpha off -compose CopyOpacity -composite " + alpha_));
    }

    // {out} is substituted last, after both source paths, so all three placeholders of a case
    // command are filled in one call.
    std::string expand(const std::string& command, const std::string& out) const {
        return replaceAll(replaceAll(replaceAll(command, "{src}", src_), "{alpha}", alpha_),
                          "{out}", out);
    }

    // Decodes file with ImageMagick into 8-bit RGB (alpha as the flags say).
    std::vector<uint8_t> referenceRgb(const std::string& file, const std::string& alphaFlags,
                                      uint32_t& w, uint32_t& h) {
        // The reference and its size go to side files next to the tested file, so each case keeps
        // its own pair in the scratch directory.
        std::string rgb = file + ".rgb";
        std::string size = file + ".size";
        // "[0]" picks the first frame only, which is what the animated GIF case compares against.
        // On any failure the result is empty and w and h are left untouched.
        if (!run("convert '" + file + "[0]' " + alphaFlags +
                 " -colorspace sRGB -depth 8 rgb:" + rgb) ||
            std::system(("identify -format '%w %h' '" + file + "[0]' > " + size + " 2>/dev/null")
                            .c_str()) != 0) {
            return {};
        }
        std::vector<uint8_t> dims = readFile(size);
        std::string text(dims.begin(), dims.end());
        // strtoul stops at the space after the width; the height is then read from the space
        // onward, since strtoul skips leading whitespace. "37 29" gives 37 and 29.
        w = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        h = static_cast<uint32_t>(std::strtoul(text.c_str() + text.find(' '), nullptr, 10));
        return readFile(rgb);
    }

    // Compares our decode of file with the reference; returns the largest
    // channel difference (or 1000 when the sizes do not match).
    int compare(const std::string& file, const std::string& alphaFlags, uint32_t expectedBpp) {
        // A failed reference leaves w and h at 0, so the size check below passes on an empty
        // vector and the mismatch is caught instead by compareWith's size test.
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> reference = referenceRgb(file, alphaFlags, w, h);
        EXPECT_EQ(reference.size(), static_cast<size_t>(w) * h * 3) << file;
        return compareWith(file, reference, w, h, expectedBpp);
    }

    // The decode uses kFormatAny, so format detection is exercised by every comparison. The 1000
    // returned on any size mismatch is above the largest possible channel difference of 255, so
    // any tolerance check on it fails.
    int compareWith(const std::string& file, const std::vector<uint8_t>& reference, uint32_t w,
                    uint32_t h, uint32_t expectedBpp) {
        std::vector<uint8_t> data = readFile(file);
        Image image;
        EXPECT_TRUE(image.decode(data.data(), data.size(), kFormatAny)) << file;
        if (!image.isValid() || image.width() != w || image.height() != h ||
            reference.size() != static_cast<size_t>(w) * h * 3) {
            return 1000;
        }
        if (expectedBpp != 0) {
            EXPECT_EQ(image.bitsPerPixel(), expectedBpp) << file;
        }
        int worst = 0;
        for (uint32_t y = 0; y < h; ++y) {
            for (uint32_t x = 0; x < w; ++x) {
                // Only red, green and blue are compared; alpha never enters the result, which is
                // why the references flatten or drop it.
                RgbQuad c = image.pixelColor(x, y);
                // Reference pixels are packed RGB rows: with w = 37, pixel (2, 1) starts at (1 ×
                // 37 + 2) × 3 = 117.
                const uint8_t* r = &reference[(static_cast<size_t>(y) * w + x) * 3];
                worst = std::max({worst, std::abs(c.red - r[0]), std::abs(c.green - r[1]),
                                  std::abs(c.blue - r[2])});
            }
        }
        return worst;
    }

    // Writes each case's file with its command and compares it with the
    // reference decode.
    template <size_t N>
    void checkCases(const FileCase (&cases)[N], const std::string& ext,
                    const std::string& alphaFlags) {
        // Writing a case file is an ASSERT, so the first command that fails ends the whole test
        // and the later cases are not run.
        for (const FileCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case writes to a file named after it, so no case overwrites another's file or
            // its side files.
            std::string out = dir_.path(std::string(c.name) + ext);
            ASSERT_TRUE(run(expand(c.command, out)));
            EXPECT_LE(compare(out, alphaFlags, c.decodedBpp), c.tolerance);
        }
    }

    ScratchDir dir_;
    std::string src_;
    std::string alpha_;
};

// Reads `bytes` little-endian bytes at `at`. The loop runs from the highest byte down, so d[at]
// ends up lowest: {0x28, 0, 0, 0} gives 40. d.at throws on a short file instead of reading past
// its end.
uint32_t le(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | d.at(at + i);
    }
    return v;
}

// Header sizes follow the BMP format: 12 is the OS/2 core header, 40 the BITMAPINFOHEADER, 124 the
// V5 header. Compression 0 is BI_RGB, 1 BI_RLE8 and 3 BI_BITFIELDS.
struct BmpCase {
    const char* name;
    const char* command;
    uint32_t headerSize; // 0: not checked
    uint32_t bpp;        // as stored in the file
    uint32_t compression;
    uint32_t decodedBpp;
    int tolerance;
};

// Palette flavours must decode to 8 bpp and all others to 24. The two 16-bit flavours allow 1 of
// difference, since widening 5- or 6-bit channels to 8 bits can round differently between
// decoders.
const BmpCase kBmpCases[] = {
    {"1bit", "convert {src} -monochrome BMP3:{out}", 40, 1, 0, 8, 0},
    {"4bit", "convert {src} -colors 16 -compress none BMP3:{out}", 40, 4, 0, 8, 0},
    {"8bit", "convert {src} -colors 200 -compress none BMP3:{out}", 40, 8, 0, 8, 0},
    {"rle8", "convert {src} -colors 200 -compress RLE BMP3:{out}", 40, 8, 1, 8, 0},
    {"rgb565", "convert {src} -define bmp:subtype=RGB565 {out}", 124, 16, 3, 24, 1},
    {"rgb555", "convert {src} -define bmp:subtype=RGB555 {out}", 124, 16, 3, 24, 1},
    {"24bit_v5", "convert {src} {out}", 124, 24, 0, 24, 0},
    {"24bit_info", "convert {src} BMP3:{out}", 40, 24, 0, 24, 0},
    {"24bit_os2", "convert {src} BMP2:{out}", 12, 24, 0, 24, 0},
    {"32bit_bitfields", "convert {alpha} -define bmp:subtype=ARGB8888 {out}", 124, 32, 3, 24, 0},
};

// The 14-byte file header puts the info header size at 14. In a 12-byte core header the bit count
// sits at 14 + 10 = 24, while in longer headers it sits at 14 + 12 = 28 and is followed by the
// compression field at 30, which core headers lack.
TEST_F(OracleTest, BmpFlavours) {
    for (const BmpCase& c : kBmpCases) {
        SCOPED_TRACE(c.name);
        std::string out = dir_.path(std::string(c.name) + ".bmp");
        ASSERT_TRUE(run(expand(c.command, out)));
        std::vector<uint8_t> file = readFile(out);
        uint32_t headerSize = le(file, 14, 4);
        EXPECT_EQ(headerSize, c.headerSize);
        EXPECT_EQ(le(file, headerSize == 12 ? 24 : 28, 2), c.bpp);
        if (headerSize != 12) {
            EXPECT_EQ(le(file, 30, 4), c.compression);
        }
        // Our BMP decoder ignores alpha, so the reference keeps the colours.
        EXPECT_LE(compare(out, "-alpha off", c.decodedBpp), c.tolerance);
    }
}

// Every grey and alpha flavour is expected to decode at 24 bpp, and only the palette files at 8. A
// tolerance of 1 covers narrowing 16-bit samples to 8 and compositing alpha.
const FileCase kPngCases[] = {
    {"grey1",
     "convert {src} -colorspace Gray -monochrome -define png:color-type=0 -define png:bit-depth=1 "
     "{out}",
     24, 0},
    {"grey2",
     "convert {src} -colorspace Gray -posterize 4 -define png:color-type=0 -define png:bit-depth=2 "
     "{out}",
     24, 0},
    {"grey4",
     "convert {src} -colorspace Gray -posterize 16 -define png:color-type=0 -define "
     "png:bit-depth=4 {out}",
     24, 0},
    {"grey8",
     "convert {src} -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 {out}", 24,
     0},
    {"grey16",
     "convert {src} -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16 "
     "{out}",
     24, 1},
    {"grey_alpha8",
     "convert {alpha} -colorspace Gray -define png:color-type=4 -define png:bit-depth=8 {out}", 24,
     1},
    {"grey_alpha16",
     "convert {alpha} -colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16 "
     "{out}",
     24, 1},
    {"rgb8", "convert {src} -define png:color-type=2 -define png:bit-depth=8 {out}", 24, 0},
    {"rgb16", "convert {src} -depth 16 -define png:color-type=2 -define png:bit-depth=16 {out}", 24,
     1},
    {"rgba8", "convert {alpha} -define png:color-type=6 -define png:bit-depth=8 {out}", 24, 1},
    {"rgba16", "convert {alpha} -depth 16 -define png:color-type=6 -define png:bit-depth=16 {out}",
     24, 1},
    {"palette8", "convert {src} -colors 200 PNG8:{out}", 8, 0},
    {"palette_trns", "convert {alpha} -channel A -threshold 50% +channel -colors 100 PNG8:{out}", 8,
     1},
    {"interlaced_rgb", "convert {src} -interlace PNG -define png:color-type=2 {out}", 24, 1},
    {"interlaced_rgba16", "convert {alpha} -depth 16 -interlace PNG {out}", 24, 1},
    {"rgb_trns",
     "convert {src} -fill '#102030' -draw 'point 3,3' -transparent '#102030' -define "
     "png:color-type=2 {out}",
     24, 1},
};

TEST_F(OracleTest, PngFlavours) {
    // The reference composites alpha over black and then drops it, so the alpha flavours are
    // compared as their colours over black.
    checkCases(kPngCases, ".png", "-background black -alpha remove -alpha off");
}

// A palette PNG at 1, 2 or 4 bits, written directly: ImageMagick always
// writes its palettes at 8 bits.
std::vector<uint8_t> lowDepthPalettePng(int depth, bool interlaced) {
    // Each PNG chunk is a big-endian length, the four type letters, the body, and a CRC-32 over
    // type and body, computed here with zlib's crc32 from a starting value of 0.
    auto chunk = [](std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
        uint32_t n = static_cast<uint32_t>(body.size());
        for (int s = 24; s >= 0; s -= 8) {
            out.push_back(static_cast<uint8_t>(n >> s));
        }
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        uint32_t crc =
            static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
        for (int s = 24; s >= 0; s -= 8) {
            out.push_back(static_cast<uint8_t>(crc >> s));
        }
    };
    // Depths 1, 2 and 4 give 2, 4 and 16 palette entries.
    const int colours = 1 << depth;
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Width and height are written as 4-byte big-endian values with only the low byte set, which
    // holds because 37 and 29 are below 256. Then come the bit depth, colour type 3 (palette),
    // compression 0, filter 0, and interlace 1 (Adam7) or 0.
    chunk(png, "IHDR",
          {0, 0, 0, kWidth, 0, 0, 0, kHeight, static_cast<uint8_t>(depth), 3, 0, 0,
           static_cast<uint8_t>(interlaced ? 1 : 0)});
    std::vector<uint8_t> plte;
    for (int i = 0; i < colours; ++i) {
        // The entries vary in all three channels, so a wrong index shows up as a colour
        // difference. At depth 1 red is 0 and 255, and blue i × 97 wraps through the cast: i = 3
        // gives 291 mod 256 = 35.
        plte.push_back(static_cast<uint8_t>(i * 255 / (colours - 1)));
        plte.push_back(static_cast<uint8_t>(255 - i * 17));
        plte.push_back(static_cast<uint8_t>(i * 97));
    }
    chunk(png, "PLTE", plte);
    // Indices stay below `colours`, so every sample fits in `depth` bits.
    auto index = [&](int x, int y) {
        return static_cast<uint8_t>((x * 3 + y * 5 + x * y) % colours);
    };
    std::vector<uint8_t> raw;
    // One pass covers every dx-th column and dy-th row from (x0, y0). Each row starts with a
    // filter byte of 0, and a pass with no pixels writes no rows at all, as PNG requires.
    auto pass = [&](int x0, int y0, int dx, int dy) {
        if (x0 >= kWidth || y0 >= kHeight) {
            return;
        }
        for (int y = y0; y < kHeight; y += dy) {
            raw.push_back(0); // filter: none
            int bit = 0;
            uint8_t byte = 0;
            for (int x = x0; x < kWidth; x += dx) {
                // Samples are packed from the most significant bit: at depth 2 the third pixel of
                // a byte has bit = 4 and is shifted left by 2.
                byte = static_cast<uint8_t>(byte | (index(x, y) << (8 - depth - bit)));
                bit += depth;
                if (bit == 8) {
                    raw.push_back(byte);
                    byte = 0;
                    bit = 0;
                }
            }
            // A row's last byte is flushed padded with zero low bits: at depth 4 a 37-pixel row
            // takes 19 bytes, and the last low nibble is empty.
            if (bit != 0) {
                raw.push_back(byte);
            }
        }
    };
    if (interlaced) {
        // The Adam7 passes as {x0, y0, dx, dy}, in the order the PNG format stores them.
        static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : kPass) {
            pass(p[0], p[1], p[2], p[3]);
        }
    } else {
        pass(0, 0, 1, 1);
    }
    // compressBound sizes the buffer for zlib's worst case; `packedSize` then holds the actual
    // length, and the buffer is cut to it before going into IDAT.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

TEST_F(OracleTest, PngLowDepthPalettes) {
    for (int depth : {1, 2, 4}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE("depth " + std::to_string(depth) + (interlaced ? " interlaced" : ""));
            std::string out =
                dir_.path("palette" + std::to_string(depth) + (interlaced ? "i" : "") + ".png");
            ASSERT_TRUE(writeFile(out, lowDepthPalettePng(depth, interlaced)));
            // A lossless palette file must match the reference exactly and decode at 8 bpp.
            EXPECT_EQ(compare(out, "-alpha off", 8), 0);
        }
    }
}

// JPEG flavours allow 2 or 3 of difference, since two decoders may round the inverse DCT and
// colour conversion differently. The CMYK flavours are still expected to decode at 24 bpp.
const FileCase kJpegCases[] = {
    {"baseline", "convert {src} -quality 90 {out}", 24, 2},
    {"baseline_444", "convert {src} -quality 95 -sampling-factor 1x1 {out}", 24, 2},
    {"progressive", "convert {src} -quality 90 -interlace JPEG {out}", 24, 2},
    {"greyscale", "convert {src} -colorspace Gray -quality 90 {out}", 8, 2},
    {"cmyk_adobe", "convert {src} -colorspace CMYK -quality 95 {out}", 24, 3},
    {"cmyk_progressive", "convert {src} -colorspace CMYK -quality 95 -interlace JPEG {out}", 24, 3},
};

TEST_F(OracleTest, JpegFlavours) {
    checkCases(kJpegCases, ".jpg", "-alpha off");
}

// A CMYK-family JPEG written with libjpeg directly (ImageMagick writes only
// plain Adobe CMYK): the ink values come from the source picture's colours.
bool writeInkJpeg(const std::string& path, const std::vector<uint8_t>& rgb, J_COLOR_SPACE space,
                  bool adobe) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    // jpeg_CreateCompress with the library version and struct size is the call that libjpeg's
    // jpeg_create_compress macro stands for.
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // The input is always CMYK; jpeg_set_colorspace picks what is stored, so for JCS_YCCK libjpeg
    // converts the samples while compressing.
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, 98, TRUE);
    cinfo.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> line(kWidth * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
            // Black comes from the brightest channel: a maximum of 200 gives k = 255 − 100 = 155,
            // so k always lies between 128 and 255.
            uint8_t k = static_cast<uint8_t>(255 - std::max({p[0], p[1], p[2]}) / 2);
            // Adobe's files hold inverted ink (255 = none).
            uint8_t ink[4] = {static_cast<uint8_t>(255 - p[0]), static_cast<uint8_t>(255 - p[1]),
                              static_cast<uint8_t>(255 - p[2]), k};
            for (int i = 0; i < 4; ++i) {
                // `ink` holds 255 minus each colour; with the Adobe marker each value is inverted
                // again before writing, so C, M and Y are stored as the colour itself and K as 255
                // − k.
                line[x * 4 + i] = adobe ? static_cast<uint8_t>(255 - ink[i]) : ink[i];
            }
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

TEST_F(OracleTest, JpegInkColourSpaces) {
    uint32_t w = 0, h = 0;
    // The ink files are built from the reference decode of src.png, so they start from exactly the
    // pixels the comparison later uses.
    std::vector<uint8_t> rgb = referenceRgb(src_, "-alpha off", w, h);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kWidth) * kHeight * 3);
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        bool adobe;
    };
    const Case cases[] = {
        {"ycck_adobe", JCS_YCCK, true},
        {"cmyk_adobe", JCS_CMYK, true},
        // Without the marker the ink is still read inverted, as ImageMagick does.
        {"cmyk_no_adobe_marker", JCS_CMYK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir_.path(std::string(c.name) + ".jpg");
        ASSERT_TRUE(writeInkJpeg(out, rgb, c.space, c.adobe));
        EXPECT_LE(compare(out, "-alpha off", 24), 3);
    }
}

// DecodeHint's first two fields are the box width and height. The cases expect a reduction to a
// power-of-two fraction whose width still reaches the box width: 399 gives a half-size 400, 401
// stays at full size, and 90 allows an eighth, 100. The 399 × 400 box shows that a short height
// does not stop the halving, and the source size stays 800 × 600 whatever the scale.
TEST_F(OracleTest, JpegReducedScaleKeepsTrueSize) {
    std::string big = dir_.path("big.jpg");
    ASSERT_TRUE(run("convert -size 800x600 gradient:red-blue -quality 90 " + big));
    std::vector<uint8_t> data = readFile(big);
    struct Case {
        DecodeHint hint;
        uint32_t w, h;
    };
    const Case cases[] = {
        {{0, 0}, 800, 600},       {{400, 300}, 400, 300}, {{399, 400}, 400, 300},
        {{100, 75}, 100, 75},     {{90, 50}, 100, 75},    {{401, 1000}, 800, 600},
        {{1920, 1080}, 800, 600},
    };
    for (const Case& c : cases) {
        Image image;
        ASSERT_TRUE(image.decode(data.data(), data.size(), kFormatJpeg, c.hint));
        EXPECT_EQ(image.width(), c.w) << c.hint.boxWidth << "x" << c.hint.boxHeight;
        EXPECT_EQ(image.height(), c.h);
        EXPECT_EQ(image.sourceWidth(), 800u);
        EXPECT_EQ(image.sourceHeight(), 600u);
    }
}

// GIF decodes are always expected at 8 bpp and exactly equal to the reference; for the animated
// file only the first frame is compared, matching the "[0]" in referenceRgb.
const FileCase kGifCases[] = {
    {"plain", "convert {src} -colors 64 {out}", 8, 0},
    {"interlaced", "convert {src} -colors 50 -interlace GIF {out}", 8, 0},
    {"transparent", "convert {alpha} -channel A -threshold 50% +channel -colors 50 {out}", 8, 0},
    {"animated_first_frame", "convert {src} \\( {src} -negate \\) -colors 64 {out}", 8, 0},
};

TEST_F(OracleTest, GifFlavours) {
    checkCases(kGifCases, ".gif", "-background black -alpha remove -alpha off");
}

// Here the reference is OpenJPEG's own decode, written back as PPM or PGM and read by convert. -n
// sets the resolution levels, -r 20 a compression ratio, and -t 16,16 the tile size.
TEST_F(OracleTest, Jpeg2000Flavours) {
    KESTREL_REQUIRE_TOOL(haveTool("opj_compress") && haveTool("opj_decompress"),
                         "OpenJPEG (opj_compress, opj_decompress)");
    struct Case {
        const char* name;
        const char* input; // how the source is written for opj_compress
        const char* ext;
        const char* options;
    };
    const Case cases[] = {
        // A 37 x 29 picture has room for four resolution levels.
        {"rgb_codestream", "ppm", "j2k", "-n 4"},     {"rgb_jp2", "ppm", "jp2", "-n 4"},
        {"grey_codestream", "pgm", "j2k", "-n 4"},    {"rgb_lossy_jp2", "ppm", "jp2", "-n 4 -r 20"},
        {"rgb_tiled", "ppm", "j2k", "-t 16,16 -n 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = dir_.path(std::string(c.name) + "." + c.input);
        std::string out = dir_.path(std::string(c.name) + "." + c.ext);
        std::string back = dir_.path(std::string(c.name) + ".back." + c.input);
        // Only the PGM inputs are turned grey first, so the grey codestream holds a single
        // component.
        std::string grey = std::string(c.input) == "pgm" ? " -colorspace Gray" : "";
        ASSERT_TRUE(run("convert " + src_ + grey + " -depth 8 " + in));
        ASSERT_TRUE(run("opj_compress -i " + in + " -o " + out + " " + c.options));
        ASSERT_TRUE(run("opj_decompress -i " + out + " -o " + back));
        uint32_t w = 0, h = 0;
        std::vector<uint8_t> reference = referenceRgb(back, "-alpha off", w, h);
        // Lossless: exact. The decoder is the same for the lossy one.
        EXPECT_EQ(compareWith(out, reference, w, h, 24), 0);
    }
}

// OpenJPEG keeps every sample as a 32-bit integer while decoding: a picture
// of more samples than the decoder allows is decoded at half size (or less),
// like a large JPEG, and keeps its stored size.
TEST_F(OracleTest, LargeJpeg2000DecodesAtAReducedResolution) {
    const std::string file = dir_.path("large.j2k");
    // 4700 x 4700 x 3 components: 66 million samples.
    ASSERT_TRUE(run("convert -size 4700x4700 gradient:red-blue " + file));
    const std::vector<uint8_t> data = readFile(file);
    Image image;
    ASSERT_TRUE(image.decode(data.data(), data.size(), kFormatAny));
    EXPECT_EQ(image.width(), 2350u);
    EXPECT_EQ(image.height(), 2350u);
    EXPECT_EQ(image.sourceWidth(), 4700u);
    EXPECT_EQ(image.sourceHeight(), 4700u);
    // The gradient runs from red at the top to blue at the bottom, so pixels near the top and
    // bottom rows of the reduced picture check that the halving kept the orientation.
    const RgbQuad top = image.pixelColor(1175, 2);
    const RgbQuad bottom = image.pixelColor(1175, 2347);
    EXPECT_GT(top.red, 240);
    EXPECT_LT(top.blue, 15);
    EXPECT_GT(bottom.blue, 240);
    EXPECT_LT(bottom.red, 15);
}

// Damaged files of every format fail or decode, but never crash, hang or
// leak (the sanitizers watch): cut at many points and with bytes flipped.
TEST_F(OracleTest, DamagedFilesFailCleanly) {
    // The placeholder {out} is a bare path; each command adds its own extension, and `exts` must
    // list those extensions in the same order as the commands.
    const char* commands[] = {
        "convert {src} -colors 200 -compress RLE BMP3:{out}.bmp",
        "convert {src} {out}.bmp",
        "convert {src} -quality 90 -interlace JPEG {out}.jpg",
        "convert {alpha} -interlace PNG {out}.png",
        "convert {src} -colors 64 {out}.gif",
    };
    const char* exts[] = {".bmp", ".bmp", ".jpg", ".png", ".gif"};
    for (size_t i = 0; i < std::size(commands); ++i) {
        std::string out = dir_.path("damaged" + std::to_string(i));
        ASSERT_TRUE(run(expand(commands[i], out)));
        std::vector<uint8_t> good = readFile(out + exts[i]);
        ASSERT_FALSE(good.empty());
        // The cuts include the empty file, one byte, two short headers, two fractions of the file,
        // and the file minus its last byte.
        for (size_t cut : {size_t{0}, size_t{1}, size_t{12}, size_t{30}, good.size() / 3,
                           good.size() / 2, good.size() - 1}) {
            std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
            Image image;
            bool ok = image.decode(part.data(), part.size(), kFormatAny);
            // Any cut below 30 bytes must fail outright, whatever the format.
            if (cut < 30) {
                EXPECT_FALSE(ok) << exts[i] << " cut at " << cut;
            }
            // Whether or not a damaged file decodes, the result must agree with isValid, so a
            // failed decode leaves no usable image behind.
            EXPECT_EQ(ok, image.isValid());
        }
        // A fixed seed and the classic rand() constants make every run flip the same bits.
        uint32_t seed = 12345;
        for (int round = 0; round < 50; ++round) {
            std::vector<uint8_t> bad = good;
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Each flip lands at byte 10 or later, so the first ten bytes of each file stay
                // intact; four single-bit flips are made per round, the bit picked by seed bits 4
                // to 6.
                size_t at = 10 + (seed >> 8) % (bad.size() - 10);
                bad[at] ^= static_cast<uint8_t>(1u << ((seed >> 4) & 7));
            }
            Image image;
            bool ok = image.decode(bad.data(), bad.size(), kFormatAny);
            EXPECT_EQ(ok, image.isValid());
        }
    }
}

} // namespace
