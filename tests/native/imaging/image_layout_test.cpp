/*
 * Checks the layout helpers that decide how an image is shown: format detection from leading
 * bytes, fitting a size into an area, choosing a drawn size from a size code, placing the image in
 * the view by an alignment code, and building sharpen kernels. Each test is a table of inputs with
 * hand-computed results, run in a loop whose failure message names the row. Alignment code 0 takes
 * its offsets from a scripted random source, so that test also fixes how many numbers are drawn
 * and in what order.
 */
#include "engine/show/image_layout.h"
#include "imaging/image.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns exactly length bytes: head at the start, zeros after it. head must be no longer than
// length, because v[i++] is not bounds-checked.
std::vector<uint8_t> bytes(std::initializer_list<int> head, size_t length) {
    std::vector<uint8_t> v(length, 0);
    size_t i = 0;
    for (int b : head) {
        v[i++] = static_cast<uint8_t>(b);
    }
    return v;
}

// Each row pairs leading bytes with the expected format code, and 0 means not recognised. The jpeg
// and bmp rows that differ only in length (11 against 10 bytes) show that a minimum data length
// applies even to short signatures. The near-miss rows show that every signature byte is compared.
TEST(DetectImageFormat, SignatureTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int format;
    };
    const Case cases[] = {
        {"j2k", bytes({0xFF, 0x4F, 0xFF, 0x51}, 11), 5},
        {"jpeg", bytes({0xFF, 0xD8}, 11), 3},
        {"png", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, 11), 4},
        {"png with a wrong byte", bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0B}, 11), 0},
        {"bmp", bytes({'B', 'M'}, 11), 1},
        {"gif", bytes({'G', 'I', 'F'}, 11), 2},
        {"gi", bytes({'G', 'I'}, 11), 0},
        {"jp2 file", bytes({0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20}, 20), 0},
        {"10 bytes of jpeg", bytes({0xFF, 0xD8}, 10), 0},
        {"10 bytes of bmp", bytes({'B', 'M'}, 10), 0},
        {"empty", {}, 0},
        {"zeros", bytes({}, 100), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detectImageFormat(c.data.data(), c.data.size()), c.format) << c.name;
    }
    // A null pointer with a non-zero length must still give 0.
    EXPECT_EQ(detectImageFormat(nullptr, 100), 0);
}

// The width is tried first: height = areaW / w * h, with the quotient taken before the product and
// the result truncated. Only if that height is over areaH is the image fitted to the height
// instead. Images are enlarged as well as reduced, and a zero dimension gives 0 x 0.
TEST(FitRect, Table) {
    struct Case {
        uint32_t w, h, areaW, areaH;
        ImageSize expected;
    };
    const Case cases[] = {
        {200, 100, 100, 100, {100, 50}},  // wide into square
        {100, 200, 100, 100, {50, 100}},  // tall into square
        {10, 10, 640, 480, {480, 480}},   // small images are enlarged
        {640, 480, 640, 480, {640, 480}}, // exact
        {6000, 4000, 1920, 1080, {1620, 1080}},
        {4000, 6000, 1920, 1080, {720, 1080}},
        {3, 7, 10, 10, {4, 10}}, // 10 / 7 * 3 = 4.28 -> 4
        {7, 3, 10, 10, {10, 4}}, // 10 / 7 * 3 = 4.28 -> 4
        {1350, 1920, 1920, 1080, {759, 1080}},
        // Quotient first: 100 / 97 * 97 = 99.999.., truncated to 99.
        {97, 97, 100, 100, {100, 99}},
        {194, 97, 100, 100, {100, 49}},
        {49, 100, 100, 100, {49, 100}}, // 100/49*100 = 204.08 > 100; 100/100*49 = 49
        // The height is truncated before the comparison: a fraction of a pixel
        // over the area still fills the width.
        {6000, 3376, 1920, 1080, {1920, 1080}}, // 1080.32 -> 1080, not 1919 wide
        {5472, 3080, 1920, 1080, {1920, 1080}}, // 1080.70 -> 1080, not 1918 wide
        {2998, 2140, 63, 44, {63, 44}},         // 44.97 -> 44, not 61 wide
        {3000, 2200, 63, 44, {60, 44}},         // 46.2 -> 46 > 44: fitted to the height
        {0, 10, 100, 100, {0, 0}},
        {10, 0, 100, 100, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitRect(c.w, c.h, c.areaW, c.areaH), c.expected)
            << c.w << "x" << c.h << " in " << c.areaW << "x" << c.areaH;
    }
}

// The view is 800 x 600. Code 0 keeps the original size unless it overflows, then acts as Fit.
// Code 1 is Fit. Codes 2 to 6 are Fit scaled from 90% down to 50%: 400 x 300 fits to 800 x 600,
// and 70% of that is 560 x 420. Code 7 keeps the image's own size even when larger than the view.
// Any other code falls back to Fit.
TEST(TargetSize, EverySizeChoice) {
    struct Case {
        int32_t size;
        uint32_t w, h;
        ImageSize expected;
    };
    // View 800 x 600 throughout.
    const Case cases[] = {
        {0, 400, 300, {400, 300}},                                 // Original, fits
        {0, 800, 600, {800, 600}},                                 // Original, exactly the view
        {0, 1600, 600, {800, 300}},                                // Original, too wide: as Fit
        {0, 400, 700, {342, 600}},                                 // Original, too high: as Fit
        {1, 400, 300, {800, 600}},                                 // Fit enlarges
        {2, 400, 300, {720, 540}},                                 // 90%
        {3, 400, 300, {640, 480}},                                 // 80%
        {4, 400, 300, {560, 420}},                                 // 70%
        {5, 400, 300, {480, 360}},                                 // 60%
        {6, 400, 300, {400, 300}},                                 // 50%
        {4, 1000, 1000, {420, 420}},                               // 600 * 0.7
        {7, 1000, 1000, {1000, 1000}},                             // Tile: own size
        {7, 10, 20, {10, 20}},         {42, 400, 300, {800, 600}}, // unknown: Fit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(targetSize(c.size, c.w, c.h, 800, 600), c.expected)
            << "size " << c.size << " " << c.w << "x" << c.h;
    }
}

// Codes 1 to 9 place the target on a 3 x 3 grid read row by row from the top left. On each axis
// the offset is 0, half the spare space or all of it, and code 10 also centres. Half of 499
// truncates to 249.
TEST(AlignImage, EveryAlignment) {
    struct Case {
        int32_t alignment;
        ImagePlacement expected;
    };
    // View 800 x 600, target 301 x 200: spare 499 x 400.
    const Case cases[] = {
        {1, {0, 0}},     {2, {249, 0}}, {3, {499, 0}},   {4, {0, 200}},   {5, {249, 200}},
        {6, {499, 200}}, {7, {0, 400}}, {8, {249, 400}}, {9, {499, 400}}, {10, {249, 200}},
    };
    for (const Case& c : cases) {
        // No random source is passed, so these fixed codes must work without one.
        EXPECT_EQ(alignImage(c.alignment, 301, 200, 800, 600, nullptr), c.expected) << c.alignment;
    }
    // Larger than the view: centred placement goes negative (truncated halves).
    EXPECT_EQ(alignImage(5, 803, 600, 800, 600, nullptr), (ImagePlacement{-1, 0}));
}

// x is the first draw modulo the spare width (800 - 300 = 500), and y is the second draw modulo
// the spare height (400). In the second call the spare width is 0, so x is 0, yet 99 is still
// consumed and y comes from 50. The final next() returning 3 proves that exactly two numbers were
// drawn per call.
TEST(AlignImage, RandomDrawsXThenY) {
    ScriptedRandom random({1234, 777, 99, 50, 3});
    EXPECT_EQ(alignImage(0, 300, 200, 800, 600, &random), (ImagePlacement{1234 % 500, 777 % 400}));
    // As wide as the view: x = 0, and both numbers are still drawn.
    EXPECT_EQ(alignImage(0, 800, 200, 800, 600, &random), (ImagePlacement{0, 50}));
    EXPECT_EQ(random.next(), 3);
}

// Levels 1 to 7 give a row-major 5 x 5 kernel. Centre cell 12 is set per level, the four direct
// neighbours (cells 7, 11, 13, 17) are -10, and the rest are 0. The divisor is centre - 40, which
// equals the weight sum, so a flat area keeps its value: level 1 has centre 50 and divisor 10.
// Index 0 of centres is never read, because the loop starts at level 1. Levels 0 and 8 must be
// refused.
TEST(SharpenKernel, Levels) {
    const int32_t centres[] = {0, 50, 60, 70, 90, 110, 130, 150};
    for (int32_t level = 1; level <= 7; ++level) {
        SharpenKernel k;
        ASSERT_TRUE(sharpenKernel(level, k));
        EXPECT_EQ(k.divisor, centres[level] - 40);
        int32_t sum = 0;
        for (int i = 0; i < 25; ++i) {
            sum += k.weights[i];
            bool neighbour = i == 7 || i == 11 || i == 13 || i == 17;
            int32_t expected = i == 12 ? centres[level] : neighbour ? -10 : 0;
            EXPECT_EQ(k.weights[i], expected) << "level " << level << " cell " << i;
        }
        EXPECT_EQ(sum, k.divisor);
    }
    SharpenKernel k;
    EXPECT_FALSE(sharpenKernel(0, k));
    EXPECT_FALSE(sharpenKernel(8, k));
}

} // namespace
