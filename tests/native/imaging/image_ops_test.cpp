// Hand-made bitmaps for the BMP variants the oracle cannot write, the size
// limits, and the pixel operations against hand-computed results.
#include "imaging/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Appends x low byte first. put32 writes its low half first too, so every header field is
// little-endian, as BMP files require.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// A BMP with a 40-byte header, the given palette, optional masks and pixels.
std::vector<uint8_t> makeBmp(int32_t width, int32_t height, uint16_t bpp, uint32_t compression,
                             const std::vector<uint32_t>& palette,
                             const std::vector<uint32_t>& masks,
                             const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> f;
    // Pixel data starts after the 14-byte file header, the 40-byte info header, and 4 bytes for
    // each mask and each palette entry. For example, a 4-entry palette gives 14 + 40 + 16 = 70.
    uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(masks.size() + palette.size());
    f.push_back('B');
    f.push_back('M');
    // The file-size field is the pixel offset plus the pixel bytes given, even when those bytes
    // are too few for the declared size.
    put32(f, offset + static_cast<uint32_t>(pixels.size()));
    put32(f, 0);
    put32(f, offset);
    put32(f, 40);
    put32(f, static_cast<uint32_t>(width));
    // The signed height is written as its two's-complement bits, so a negative (top-down) height
    // survives the cast.
    put32(f, static_cast<uint32_t>(height));
    put16(f, 1);
    put16(f, bpp);
    put32(f, compression);
    put32(f, static_cast<uint32_t>(pixels.size()));
    put32(f, 2835);
    put32(f, 2835);
    // The colours-used field equals the palette length, so an empty palette writes 0.
    put32(f, static_cast<uint32_t>(palette.size()));
    put32(f, 0);
    for (uint32_t m : masks) {
        put32(f, m);
    }
    for (uint32_t c : palette) {
        put32(f, c); // 0x00RRGGBB is B, G, R, 0 in memory
    }
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
}

// The image's pixels as 0xRRGGBB, top row first.
std::vector<uint32_t> pixels(const Image& image) {
    // Reads every pixel through pixelColor, so the same list works for any bit depth. Red, green
    // and blue are packed as 0xRRGGBB.
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            RgbQuad c = image.pixelColor(x, y);
            out.push_back((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
        }
    }
    return out;
}

// Width and height are checked apart from the pixel list, because the list alone cannot reveal a
// swapped or wrong size.
struct BmpCase {
    const char* name;
    std::vector<uint8_t> file;
    uint32_t width, height;
    std::vector<uint32_t> expected; // top row first
};

// Rows of pixel data are padded to a multiple of 4 bytes. That is why each 2-pixel 24-bit row
// carries two zero bytes (6 + 2 = 8). In bottom-up files the first stored row is the bottom one,
// so it appears last in the expected list.
TEST(BmpDecode, HandMadeVariants) {
    const std::vector<uint32_t> pal = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    const BmpCase cases[] = {
        // Top-down 24-bit: the first stored row is the top.
        {"top-down 24",
         makeBmp(2, -2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         2,
         2,
         {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
        // Bottom-up 32-bit BI_RGB: B, G, R, unused.
        {"bottom-up 32",
         makeBmp(1, 2, 32, 0, {}, {}, {1, 2, 3, 99, 4, 5, 6, 99}),
         1,
         2,
         {0x060504, 0x030201}},
        // Bit fields after a 40-byte header: 10-10-10 in 32 bits.
        {"bitfields 32",
         makeBmp(1, 1, 32, 3, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0xFF, 0x03, 0xF0, 0x3F}),
         1,
         1,
         {0xFF00FF}},
        // RLE8: a run, an absolute run, end of line, a delta, end of bitmap.
        {"rle8",
         makeBmp(4, 3, 8, 1, pal, {}, {2, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}),
         4,
         3,
         {0x000000, 0x0000FF, 0x000000, 0x000000,   // top: after the delta to (1, 2)
          0x000000, 0x000000, 0x000000, 0x000000,   // middle: skipped (index 0)
          0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF}}, // bottom: run + absolute
        // RLE4: a run of alternating nibbles and an absolute run of three.
        {"rle4",
         makeBmp(5, 1, 4, 2, pal, {}, {2, 0x12, 0, 3, 0x31, 0x20, 0, 1}),
         5,
         1,
         {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00}},
        // 1-bit: bits from the top of each byte.
        {"1 bit",
         makeBmp(3, 1, 1, 0, {0x000000, 0xFFFFFF}, {}, {0xA0, 0, 0, 0}),
         3,
         1,
         {0xFFFFFF, 0x000000, 0xFFFFFF}},
        // 16-bit BI_RGB is 5-5-5.
        {"16 bit 555", makeBmp(1, 1, 16, 0, {}, {}, {0x1F, 0x7C, 0, 0}), 1, 1, {0xFF00FF}},
    };
    for (const BmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        // The format is given as kFormatBmp, so these cases test the BMP decoder rather than
        // detection.
        ASSERT_TRUE(image.decode(c.file.data(), c.file.size(), kFormatBmp));
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        EXPECT_EQ(pixels(image), c.expected);
    }
}

// Each file is wrong in one way, and decode must fail. The too-many-pixels file carries only four
// pixel bytes, so it has to be refused from the header alone, before any buffer is sized from
// 20000 x 20000.
TEST(BmpDecode, RefusesBadHeaders) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        // 20000 x 20000 is over the pixel limit: refused before allocating.
        {"too many pixels", makeBmp(20000, 20000, 24, 0, {}, {}, {0, 0, 0, 0})},
        {"zero width", makeBmp(0, 1, 24, 0, {}, {}, {0, 0, 0, 0})},
        {"pixels cut short", makeBmp(4, 4, 24, 0, {}, {}, {0, 0, 0, 0})},
        {"bad depth", makeBmp(1, 1, 7, 0, {}, {}, {0, 0, 0, 0})},
        {"rle8 at 4 bits", makeBmp(1, 1, 4, 1, {}, {}, {0, 1})},
        {"top-down rle", makeBmp(1, -1, 8, 1, {0}, {}, {0, 1})},
        {"unknown compression", makeBmp(1, 1, 24, 9, {}, {}, {0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(image.decode(c.file.data(), c.file.size(), kFormatBmp)) << c.name;
        // A failed decode must not leave a half-built image behind.
        EXPECT_FALSE(image.isValid());
    }
}

// Junk must be refused when the format is sniffed (kFormatAny), under the unknown code 9, and
// under every explicit code 1 to 5. A null pointer with zero length must also fail. sizeof junk
// counts the string's final zero byte.
TEST(ImageDecode, UnknownDataAndFormatCodes) {
    const uint8_t junk[] = "this is not an image at all";
    Image image;
    EXPECT_FALSE(image.decode(junk, sizeof junk, kFormatAny));
    EXPECT_FALSE(image.decode(junk, sizeof junk, 9));
    EXPECT_FALSE(image.decode(nullptr, 0, kFormatAny));
    for (int format = 1; format <= 5; ++format) {
        EXPECT_FALSE(image.decode(junk, sizeof junk, format)) << format;
    }
}

// A w x h 24-bit image from rows of 0xRRGGBB, top first.
Image make(uint32_t w, uint32_t h, std::initializer_list<uint32_t> colours) {
    // Each 0xRRGGBB is stored as blue, green, red bytes, the order pixelColor reads back. colours
    // must hold at least w * h values, because the iterator is not checked.
    Image image;
    image.create(w, h, 24);
    auto it = colours.begin();
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = image.row(y);
        for (uint32_t x = 0; x < w; ++x, ++it) {
            row[3 * x] = static_cast<uint8_t>(*it);
            row[3 * x + 1] = static_cast<uint8_t>(*it >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(*it >> 16);
        }
    }
    return image;
}

uint32_t grey(uint32_t v) {
    // Copies v into all three channels: 10 becomes 0x0A0A0A. This only works for v up to 255.
    return v * 0x010101;
}

// source is a plain function pointer, so each case builds a fresh image. Lambdas with no capture
// convert to it.
struct ResampleCase {
    const char* name;
    Image (*source)();
    uint32_t w, h;
    ResampleMode mode;
    std::vector<uint32_t> expected;
};

// Output pixel i maps to source position (i + 0.5) * srcW / dstW - 0.5. Nearest takes the pixel
// under that point, interpolation blends its neighbours, and the area cases average all source
// pixels an output pixel covers, weighting partly covered pixels by the fraction covered.
const ResampleCase kResampleCases[] = {
    {"nearest enlarge",
     [] {
         return make(2, 1, {grey(10), grey(200)});
     },
     4,
     1,
     ResampleMode::Nearest,
     {grey(10), grey(10), grey(200), grey(200)}},
    {"nearest reduce takes the centre",
     [] {
         return make(3, 1, {grey(1), grey(2), grey(3)});
     },
     1,
     1,
     ResampleMode::Nearest,
     {grey(2)}},
    // Centres map to -0.25, 0.25, 0.75, 1.25: edges repeat, inner ones blend.
    {"bilinear enlarge",
     [] {
         return make(2, 1, {grey(0), grey(100)});
     },
     4,
     1,
     ResampleMode::Interpolate,
     {grey(0), grey(25), grey(75), grey(100)}},
    // Halving: each output pixel sits between two inputs.
    {"bilinear halve",
     [] {
         // Halving maps outputs to 0.5 and 2.5: (0 + 100) / 2 = 50 and (200 + 40) / 2 = 120.
         return make(4, 1, {grey(0), grey(100), grey(200), grey(40)});
     },
     2,
     1,
     ResampleMode::Interpolate,
     {grey(50), grey(120)}},
    // Reducing by 3: the mean of each group of three.
    {"area reduce by 3",
     [] {
         return make(6, 1, {grey(0), grey(30), grey(60), grey(90), grey(120), grey(150)});
     },
     2,
     1,
     ResampleMode::Interpolate,
     {grey(30), grey(120)}},
    // 4x4 to 1x1: the mean of all sixteen, per channel.
    {"area reduce 2d",
     [] {
         // Each row ramps one channel: red, then blue, then green, then black. Each channel sums
         // to 0x10 + 0x20 + 0x30 + 0x40 = 0xA0 = 160, and 160 / 16 = 10 = 0x0A.
         return make(4, 4,
                     {0x100000, 0x200000, 0x300000, 0x400000, 0x000010, 0x000020, 0x000030,
                      0x000040, 0x001000, 0x002000, 0x003000, 0x004000, 0, 0, 0, 0});
     },
     1,
     1,
     ResampleMode::Interpolate,
     {0x0A0A0A}},
    // Reducing by 2.5 covers fractions: [0, 2.5) and [2.5, 5).
    {"area reduce fractional",
     [] {
         // [0, 2.5) weighs 0, 100 and half of 200: (0 + 100 + 100) / 2.5 = 80. [2.5, 5) weighs
         // half of 200, then 50 and 250: 400 / 2.5 = 160.
         return make(5, 1, {grey(0), grey(100), grey(200), grey(50), grey(250)});
     },
     2,
     1,
     ResampleMode::Interpolate,
     {grey(80), grey(160)}},
};

TEST(Resample, HandComputed) {
    for (const ResampleCase& c : kResampleCases) {
        SCOPED_TRACE(c.name);
        Image image = c.source();
        ASSERT_TRUE(image.resample(c.w, c.h, c.mode));
        EXPECT_EQ(image.width(), c.w);
        EXPECT_EQ(image.height(), c.h);
        EXPECT_EQ(pixels(image), c.expected);
    }
}

// Nearest keeps the 8-bit depth, while Interpolate turns the image into 24 bits. A zero size and
// the 100000 x 100000 request are refused, and the 3 x 3 image from before stays in place.
TEST(Resample, EightBitImagesAndBadSizes) {
    Image image;
    ASSERT_TRUE(image.create(2, 2, 8)); // grey table, all index 0
    ASSERT_TRUE(image.resample(4, 4, ResampleMode::Nearest));
    EXPECT_EQ(image.bitsPerPixel(), 8u);
    ASSERT_TRUE(image.resample(3, 3, ResampleMode::Interpolate));
    EXPECT_EQ(image.bitsPerPixel(), 24u);
    EXPECT_FALSE(image.resample(0, 3, ResampleMode::Interpolate));
    EXPECT_FALSE(image.resample(100000, 100000, ResampleMode::Interpolate));
    EXPECT_EQ(image.width(), 3u);
}

TEST(Filter, SharpenKernelHandComputed) {
    // Medium: centre 90, neighbours -10, divisor 50.
    std::array<int32_t, 25> kernel{};
    // Cell 12 is the centre of the 5 x 5 grid, and 7, 11, 13 and 17 are its direct neighbours. The
    // weights sum to 90 - 40 = 50, the divisor, so flat areas keep their value. Pixels outside the
    // 3 x 3 image repeat the nearest edge.
    kernel[12] = 90;
    kernel[7] = kernel[11] = kernel[13] = kernel[17] = -10;
    Image image = make(3, 3,
                       {grey(50), grey(50), grey(50), grey(50), grey(100), grey(50), grey(50),
                        grey(50), grey(50)});
    ASSERT_TRUE(image.filter(kernel, 50, 0));
    // Corners: all neighbours 50 (edges repeat) -> 50. Edge middles see the
    // centre: (4500 - 2500) / 50 = 40. Centre: (9000 - 2000) / 50 = 140.
    EXPECT_EQ(pixels(image),
              (std::vector<uint32_t>{grey(50), grey(40), grey(50), grey(40), grey(140), grey(40),
                                     grey(50), grey(40), grey(50)}));
}

// Each result is the weighted sum divided by the divisor, truncated toward zero, plus the offset,
// then clamped to 0..255. 5 + 300 clamps to 255, and -3 / 2 = -1 clamps to 0. A negative divisor
// is accepted (-9 / -1 = 9), but a zero divisor is refused.
TEST(Filter, DivisorOffsetAndClamping) {
    struct Case {
        int32_t centre, divisor, offset;
        uint32_t in, out;
    };
    const Case cases[] = {
        {1, 1, 0, 77, 77},    {1, 1, 300, 5, 255},
        {1, 1, -300, 250, 0}, {3, 2, 10, 101, 161}, // 303 / 2 = 151 (truncated) + 10
        {-1, 2, 0, 3, 0},                           // -3 / 2 = -1, clamped
        {-1, -1, 0, 9, 9},
    };
    for (const Case& c : cases) {
        std::array<int32_t, 25> kernel{};
        kernel[12] = c.centre;
        Image image = make(1, 1, {grey(c.in)});
        ASSERT_TRUE(image.filter(kernel, c.divisor, c.offset));
        EXPECT_EQ(pixels(image)[0], grey(c.out)) << c.centre << " " << c.divisor << " " << c.offset;
    }
    std::array<int32_t, 25> kernel{};
    Image image = make(1, 1, {0});
    EXPECT_FALSE(image.filter(kernel, 0, 0));
}

// With fewer distinct colours than the limit, each exact colour gets one entry. The six pixels
// repeat red, so they give five entries. The table order is not fixed, so it is sorted before
// comparing.
TEST(Octree, KeepsFewColoursExactly) {
    Image image = make(3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x123456, 0xFFFFFF});
    std::vector<RgbQuad> colors;
    ASSERT_TRUE(octreeQuantize(image, 216, colors));
    std::vector<uint32_t> got;
    for (const RgbQuad& c : colors) {
        got.push_back((uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0x123456, 0xFF0000, 0xFFFFFF}));
}

// Red and green step by 4 over 0..252 in x and y, so all 4096 pixels differ. The table must stay
// within 216 entries yet use most of it (over 100). An empty image and a limit of 0 are refused.
TEST(Octree, ManyColoursStayWithinLimit) {
    Image image;
    ASSERT_TRUE(image.create(64, 64, 24));
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* p = image.row(y) + 3 * x;
            p[0] = static_cast<uint8_t>(x * 4);
            p[1] = static_cast<uint8_t>(y * 4);
            p[2] = static_cast<uint8_t>((x ^ y) * 4);
        }
    }
    std::vector<RgbQuad> colors;
    ASSERT_TRUE(octreeQuantize(image, 216, colors));
    EXPECT_LE(colors.size(), 216u);
    EXPECT_GT(colors.size(), 100u);
    EXPECT_FALSE(octreeQuantize(Image{}, 216, colors));
    EXPECT_FALSE(octreeQuantize(image, 0, colors));
}

TEST(Octree, GradientsStayCloseToTheirColours) {
    // Each picture is reduced to 216 colours; every pixel must then find a
    // table colour near it. Bounds: the largest difference in one channel of
    // the nearest colour, and the root mean square distance over all pixels.
    // Measured: 14 / 8.1, 1 / 0.7 and 26 / 27.4; an octree level holds cells
    // of 32 values a side, so the cube cannot do much better with 216 colours.
    struct Case {
        const char* name;
        uint32_t w, h;
        uint32_t (*colour)(uint32_t x, uint32_t y); // 0xRRGGBB
        int maxChannel;
        double rms;
    };
    const Case cases[] = {
        // 4096 colours in a plane of red and green.
        {"red-green plane", 64, 64,
         [](uint32_t x, uint32_t y) { return (x * 4 + 2) << 16 | (y * 4 + 2) << 8 | 96; }, 16, 9.0},
        // 256 greys: little more than one table entry each.
        {"grey ramp", 256, 1, [](uint32_t x, uint32_t) { return grey(x); }, 1, 1.0},
        // The 16 x 16 x 16 colour cube.
        {"colour cube", 64, 64,
         [](uint32_t x, uint32_t y) {
             uint32_t i = y * 64 + x;
             // i runs 0..4095. i % 16, i / 16 % 16 and i / 256 each give 0..15, and times 17
             // spreads them over 0..255 (15 * 17 = 255).
             return (i % 16 * 17) << 16 | (i / 16 % 16 * 17) << 8 | (i / 256 * 17);
         },
         32, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(image.create(c.w, c.h, 24));
        for (uint32_t y = 0; y < c.h; ++y) {
            for (uint32_t x = 0; x < c.w; ++x) {
                const uint32_t v = c.colour(x, y);
                uint8_t* p = image.row(y) + 3 * x;
                p[0] = static_cast<uint8_t>(v);
                p[1] = static_cast<uint8_t>(v >> 8);
                p[2] = static_cast<uint8_t>(v >> 16);
            }
        }
        std::vector<RgbQuad> colors;
        ASSERT_TRUE(octreeQuantize(image, 216, colors));
        ASSERT_LE(colors.size(), 216u);
        // For each pixel, the nearest table colour by squared distance is found. worst keeps the
        // largest single-channel gap to that nearest colour, and sum keeps the squared distances
        // for the root mean square.
        int worst = 0;
        double sum = 0;
        for (uint32_t y = 0; y < c.h; ++y) {
            for (uint32_t x = 0; x < c.w; ++x) {
                const RgbQuad p = image.pixelColor(x, y);
                int best = INT32_MAX;
                int bestChannel = 0;
                for (const RgbQuad& q : colors) {
                    const int dr = p.red - q.red;
                    const int dg = p.green - q.green;
                    const int db = p.blue - q.blue;
                    const int d = dr * dr + dg * dg + db * db;
                    if (d < best) {
                        best = d;
                        // The channel gap is taken from the nearest colour, not the smallest gap
                        // over all colours, so a colour close in one channel but far overall does
                        // not lower worst.
                        bestChannel = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
                    }
                }
                worst = std::max(worst, bestChannel);
                sum += best;
            }
        }
        // The unsigned pixel count becomes a double in the division, so the mean is not truncated.
        const double rms = std::sqrt(sum / (c.w * c.h));
        EXPECT_LE(worst, c.maxChannel);
        EXPECT_LE(rms, c.rms);
    }
}

TEST(ReduceColours, ExactColoursMapToTheirEntries) {
    // Table entries are stored blue, green, red, reserved, so {0, 0, 255, 0} is red and {9, 8, 7,
    // 0} is 0x070809. All other entries are zero (black). Exact colours must map to their own
    // index, and the table must be kept unchanged.
    ColorTable table{};
    table[7] = {0, 0, 255, 0}; // red
    table[9] = {255, 0, 0, 0}; // blue
    table[200] = {9, 8, 7, 0};
    Image image = make(3, 1, {0xFF0000, 0x0000FF, 0x070809});
    ASSERT_TRUE(image.reduceTo8Bits(table, true));
    EXPECT_EQ(image.bitsPerPixel(), 8u);
    EXPECT_EQ(image.colorTable(), table);
    EXPECT_EQ(image.row(0)[0], 7);
    EXPECT_EQ(image.row(0)[1], 9);
    EXPECT_EQ(image.row(0)[2], 200);
}

TEST(ReduceColours, ErrorDiffusionKeepsTheAverage) {
    // Every byte is 128, between black (entry 0 and all zeroed entries) and white (entry 1). The
    // clone is taken first, so both images start alike. With diffusion, each pixel's error is
    // passed on, so about half of the 1024 pixels turn white (within 20). Without it, 128 is 127
    // from 255 but 128 from 0, so every pixel turns white.
    ColorTable table{}; // entry 0 black, entry 1 white, the rest black
    table[1] = {255, 255, 255, 0};
    Image image;
    ASSERT_TRUE(image.create(32, 32, 24));
    std::fill(image.bits(), image.bits() + image.stride() * 32, uint8_t{128});
    Image plain = image.clone();
    ASSERT_TRUE(image.reduceTo8Bits(table, true));
    int white = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            white += image.row(y)[x] == 1;
        }
    }
    EXPECT_NEAR(white, 32 * 32 / 2, 20);
    // Without diffusion every pixel takes the nearest colour: all white.
    ASSERT_TRUE(plain.reduceTo8Bits(table, false));
    EXPECT_EQ(plain.pixelColor(5, 5), (RgbQuad{255, 255, 255, 0}));
    EXPECT_EQ(plain.pixelColor(31, 31), (RgbQuad{255, 255, 255, 0}));
}

// Rows are padded to a multiple of 4 bytes: 3 pixels take 3 bytes at 8 bits (stored in 4) and 9
// bytes at 24 bits (stored in 12). The same checks run before and after raiseTo24Bits, so the
// raise must keep every colour. Untouched pixels read entry 0, a zero colour, and reads outside
// the image also give a zero colour. Each state must survive encodeBmp and decode with the same
// depth and pixels.
TEST(ImageBasics, RaiseReadAndBmpRoundTrip) {
    Image image;
    ASSERT_TRUE(image.create(3, 2, 8));
    ColorTable table{};
    table[1] = {10, 20, 30, 0};
    table[2] = {40, 50, 60, 0};
    image.setColorTable(table);
    image.row(0)[0] = 1;
    image.row(1)[2] = 2;
    EXPECT_EQ(image.stride(), 4u);
    for (bool raise : {false, true}) {
        if (raise) {
            ASSERT_TRUE(image.raiseTo24Bits());
            EXPECT_EQ(image.bitsPerPixel(), 24u);
            EXPECT_EQ(image.stride(), 12u);
        }
        EXPECT_EQ(image.pixelColor(0, 0), (RgbQuad{10, 20, 30, 0}));
        EXPECT_EQ(image.pixelColor(2, 1), (RgbQuad{40, 50, 60, 0}));
        EXPECT_EQ(image.pixelColor(1, 0), (RgbQuad{}));
        EXPECT_EQ(image.pixelColor(3, 0), (RgbQuad{})); // outside
        std::vector<uint8_t> file = image.encodeBmp();
        Image back;
        ASSERT_TRUE(back.decode(file.data(), file.size(), kFormatAny));
        EXPECT_EQ(back.bitsPerPixel(), image.bitsPerPixel());
        EXPECT_EQ(pixels(back), pixels(image));
    }
    // An image never created encodes to no bytes at all.
    EXPECT_TRUE(Image{}.encodeBmp().empty());
}

} // namespace
