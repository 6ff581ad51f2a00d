// Allocation failure in the imaging layer and the compose step is a failed
// operation, never an exception. This program replaces the global allocator
// with one that refuses any single block above a limit, so each operation
// meets a failure exactly where it takes its large buffers.
#include "engine/show/image_compose.h"
#include "imaging/image.h"

#include "tests/support/replace_new.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {
// Starts at the maximum, so nothing fails outside a limit. It is atomic because allocation may
// happen on any thread, and relaxed loads suffice since only the value is read.
std::atomic<size_t> failAbove{std::numeric_limits<size_t>::max()};
} // namespace

// Refuses any block above the limit with std::bad_alloc, the same failure as real exhaustion. A
// zero-byte request asks malloc for one byte so a usable pointer comes back.
void* testAllocate(std::size_t size) {
    if (size > failAbove.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

namespace {

// Blocks above `bytes` fail while it lives.
class AllocationLimit {
public:
    // The destructor always lifts the limit entirely, so limits do not nest. Copies are deleted so
    // each limit is lifted once.
    explicit AllocationLimit(size_t bytes) { failAbove = bytes; }
    ~AllocationLimit() { failAbove = std::numeric_limits<size_t>::max(); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

constexpr uint32_t kW = 600;
// 600 × 400 × 3 bytes; rows have no padding since 1,800 is a multiple of 4.
constexpr uint32_t kH = 400; // 24 bits: 720,000 bytes of pixels

// Every byte of every row, padding included, is set from its position, so two encodings can be
// compared byte for byte.
Image pattern(uint32_t bpp = 24) {
    Image image;
    EXPECT_TRUE(image.create(kW, kH, bpp));
    for (uint32_t y = 0; y < kH; ++y)
        for (size_t i = 0; i < image.stride(); ++i)
            image.row(y)[i] = static_cast<uint8_t>(i * 7 + y * 3);
    return image;
}

// The first libpng call, with no buffer, only reports the size. The second writes the file, and
// the final resize keeps the size it actually wrote. RGBA input gives the decoder alpha to blend.
std::vector<uint8_t> pngWithAlpha() {
    std::vector<uint8_t> rgba(size_t{kW} * kH * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 13);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = kW;
    png.height = kH;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<uint8_t> file(size);
    EXPECT_TRUE(png_image_write_to_memory(&png, file.data(), &size, 0, rgba.data(), 0, nullptr));
    file.resize(size);
    return file;
}

TEST(AllocationFailure, DecodersFailCleanly) {
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(encodeJpeg(pattern(), 90, jpeg));
    const std::vector<uint8_t> bmp = pattern().encodeBmp();
    const std::vector<uint8_t> png = pngWithAlpha();
    struct Case {
        const char* what;
        const std::vector<uint8_t>& file;
        size_t limit;
    } cases[] = {
        {"BMP pixels", bmp, 100'000},
        {"JPEG pixels", jpeg, 100'000},
        {"PNG pixels", png, 100'000},
        // The bitmap fits, the four-byte rows it is blended from do not.
        {"PNG alpha rows", png, 800'000},
    };
    for (const Case& c : cases) {
        Image image;
        {
            // The inner scope lifts the limit before the retry below.
            AllocationLimit limit(c.limit);
            EXPECT_FALSE(image.decode(c.file.data(), c.file.size(), kFormatAny)) << c.what;
        }
        EXPECT_FALSE(image.isValid()) << c.what;
        // Nothing was left half done: the same file decodes once memory is there.
        EXPECT_TRUE(image.decode(c.file.data(), c.file.size(), kFormatAny)) << c.what;
        EXPECT_EQ(image.width(), kW) << c.what;
    }
}

TEST(AllocationFailure, OperationsFailAndKeepThePicture) {
    const Image original = pattern();
    const std::vector<uint8_t> before = original.encodeBmp();
    // A 5 × 5 kernel with centre 8 and the four neighbours −1, so its coefficients sum to 4.
    static constexpr int32_t kSharpen[25] = {0,  0, 0, 0, 0,  0, 0, -1, 0, 0, 0, -1, 8,
                                             -1, 0, 0, 0, -1, 0, 0, 0,  0, 0, 0, 0};
    struct Case {
        const char* what;
        bool (*op)(Image&);
    } cases[] = {
        {"interpolating resample",
         [](Image& i) { return i.resample(kW * 2, kH * 2, ResampleMode::Interpolate); }},
        {"nearest resample",
         [](Image& i) { return i.resample(kW * 2, kH * 2, ResampleMode::Nearest); }},
        {"reducing resample",
         [](Image& i) { return i.resample(kW / 3, kH / 3, ResampleMode::Interpolate); }},
        {"filter", [](Image& i) { return i.filter(std::span(kSharpen), 4, 0); }},
        {"reduce to 8 bits", [](Image& i) { return i.reduceTo8Bits(halftoneColorTable()); }},
    };
    for (const Case& c : cases) {
        Image image = original.clone();
        {
            // 40,000 bytes is below each operation's new buffer: a third-size 24-bit picture is
            // 200 × 133 × 3 = 79,800 bytes, and an 8-bit one is 240,000.
            AllocationLimit limit(40'000);
            EXPECT_FALSE(c.op(image)) << c.what;
        }
        // Byte-equal BMP output shows the failed operation changed nothing.
        EXPECT_EQ(image.encodeBmp(), before) << c.what << ": the picture changed";
    }

    Image grey = pattern(8);
    {
        // The 240,000-byte 8-bit picture fits under the limit, but 720,000 bytes at 24 bits do
        // not. Cloning and encoding also fail, giving an invalid picture and an empty buffer
        // rather than an exception.
        AllocationLimit limit(400'000);
        EXPECT_FALSE(grey.raiseTo24Bits());
        EXPECT_FALSE(original.clone().isValid());
        EXPECT_TRUE(original.encodeBmp().empty());
    }
    EXPECT_EQ(grey.bitsPerPixel(), 8u);
}

// A JPEG 2000 codestream of 319 bytes whose size marker announces 54,615
// tiles of 8 x 6 pixels (the decoder would keep a large record for each, a
// gigabyte in all, before reading any of them).
constexpr unsigned char kManyTiles[] = {
    0xff, 0x4f, 0xff, 0x51, 0x00, 0x2f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x05, 0x00, 0x06,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x07, 0x01, 0x01, 0x07, 0x01, 0x01,
    0x07, 0x01, 0x01, 0xff, 0x52, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x04, 0x04, 0x00,
    0x01, 0xff, 0x5c, 0x00, 0x07, 0x40, 0x40, 0x48, 0x48, 0x50, 0xff, 0x64, 0x00, 0x25, 0x00, 0x01,
    0x43, 0x72, 0x65, 0x61, 0x74, 0x65, 0x64, 0x20, 0x62, 0x79, 0x20, 0x4f, 0x70, 0x65, 0x6e, 0x4a,
    0x50, 0x45, 0x47, 0x20, 0x76, 0x65, 0x72, 0x73, 0x69, 0x6f, 0x6e, 0x20, 0x32, 0x2e, 0x35, 0x2e,
    0x30, 0xff, 0x90, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcc, 0x00, 0x01, 0xff, 0x93, 0xcf,
    0xb4, 0x34, 0x0b, 0xe1, 0xc7, 0x7d, 0x95, 0x67, 0xc4, 0xb7, 0x72, 0x2a, 0x73, 0x2f, 0x13, 0xdf,
    0x80, 0x70, 0x20, 0xcf, 0xac, 0x79, 0x54, 0x8b, 0xb0, 0x45, 0x80, 0x26, 0x49, 0xae, 0xdc, 0x6f,
    0xcf, 0xb4, 0x38, 0x09, 0x91, 0x58, 0xc6, 0x3a, 0x2c, 0x8a, 0x17, 0x22, 0x9e, 0xbe, 0xc6, 0xc2,
    0x5f, 0xc3, 0xea, 0x0c, 0x87, 0xd4, 0x19, 0x07, 0xd4, 0x18, 0x14, 0x32, 0xfc, 0x5b, 0x89, 0x3e,
    0x50, 0x8f, 0xcf, 0x3c, 0x67, 0xbf, 0x0f, 0x61, 0x8b, 0xa6, 0xdf, 0x16, 0xe4, 0x5e, 0xc8, 0xc4,
    0x7d, 0x6b, 0x16, 0xdc, 0xa9, 0x9f, 0x3b, 0x18, 0x05, 0xea, 0xe7, 0x58, 0xea, 0x9f, 0xc7, 0xda,
    0x1d, 0x1f, 0x68, 0x74, 0x7e, 0x01, 0xc0, 0x12, 0x93, 0x94, 0xe6, 0x58, 0x6c, 0x7c, 0x6d, 0x38,
    0xc6, 0x02, 0x00, 0x76, 0x71, 0x03, 0xb6, 0xc2, 0x16, 0x83, 0x90, 0xf3, 0xa3, 0x94, 0x78, 0xbd,
    0xe2, 0x67, 0x77, 0x1c, 0x84, 0xa1, 0x1e, 0x2e, 0x50, 0x0f, 0xd3, 0x41, 0x07, 0x92, 0x50, 0xcd,
    0x0f, 0xc3, 0xea, 0x0c, 0x8f, 0xb4, 0x2e, 0x0f, 0xa8, 0x30, 0x0e, 0x8d, 0xaf, 0xe8, 0xae, 0x9c,
    0x41, 0x10, 0xe9, 0x14, 0xaf, 0x77, 0x04, 0x34, 0x45, 0x88, 0xff, 0x02, 0x69, 0xbd, 0xcd, 0x45,
    0x6c, 0x0b, 0x1f, 0x75, 0x8f, 0x6d, 0x44, 0xd8, 0x29, 0x2a, 0xaf, 0x60, 0xaf, 0xff, 0xd9};

// ru_maxrss is the peak resident size so far, in kilobytes on Linux. It only grows, so a
// difference measures new peaks.
long peakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(AllocationFailure, TilesBeyondWhatTheDataHoldsAreRefusedUpFront) {
    const long before = peakResidentKb();
    Image image;
    EXPECT_FALSE(image.decode(kManyTiles, sizeof kManyTiles, kFormatAny));
    // 64 × 1024 KB is 64 MB: the tile count must be refused before a record is kept for each tile.
    EXPECT_LT(peakResidentKb() - before, 64 * 1024) << "KB taken for a file of 319 bytes";
}

TEST(AllocationFailure, ComposeFailsWithoutAPicture) {
    Image image = pattern();
    ComposeParams params;
    params.viewWidth = 1024;
    params.viewHeight = 768;
    params.sharpen = 3;
    ComposeResult result;
    {
        // A 1024 × 768 view at 24 bits is 2,359,296 bytes, above the 1,000,000-byte limit.
        AllocationLimit limit(1'000'000); // the 2.4 MB view picture cannot be made
        EXPECT_FALSE(composeImage(image, params, nullptr, result));
    }
    // A failed compose leaves no picture in the result.
    EXPECT_FALSE(result.picture.isValid());
    // A view the picture fits into works once more memory is there.
    EXPECT_TRUE(composeImage(image, params, nullptr, result));
    EXPECT_TRUE(result.picture.isValid());
}

} // namespace
