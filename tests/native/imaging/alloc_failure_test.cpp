// Allocation failure in the imaging layer and the compose step is a failed
// operation, never an exception. This program replaces the global allocator
// with one that refuses any single block above a limit, so each operation
// meets a failure exactly where it takes its large buffers.
#include "engine/show/image_compose.h"
#include "imaging/image.h"

#include "tests/support/replace_new.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

namespace {
std::atomic<size_t> failAbove{std::numeric_limits<size_t>::max()};
} // namespace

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
    explicit AllocationLimit(size_t bytes) { failAbove = bytes; }
    ~AllocationLimit() { failAbove = std::numeric_limits<size_t>::max(); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

constexpr uint32_t kW = 600;
constexpr uint32_t kH = 400; // 24 bits: 720,000 bytes of pixels

Image pattern(uint32_t bpp = 24) {
    Image image;
    EXPECT_TRUE(image.create(kW, kH, bpp));
    for (uint32_t y = 0; y < kH; ++y)
        for (size_t i = 0; i < image.stride(); ++i)
            image.row(y)[i] = static_cast<uint8_t>(i * 7 + y * 3);
    return image;
}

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
            AllocationLimit limit(40'000);
            EXPECT_FALSE(c.op(image)) << c.what;
        }
        EXPECT_EQ(image.encodeBmp(), before) << c.what << ": the picture changed";
    }

    Image grey = pattern(8);
    {
        AllocationLimit limit(400'000);
        EXPECT_FALSE(grey.raiseTo24Bits());
        EXPECT_FALSE(original.clone().isValid());
        EXPECT_TRUE(original.encodeBmp().empty());
    }
    EXPECT_EQ(grey.bitsPerPixel(), 8u);
}

TEST(AllocationFailure, ComposeFailsWithoutAPicture) {
    Image image = pattern();
    ComposeParams params;
    params.viewWidth = 1024;
    params.viewHeight = 768;
    params.sharpen = 3;
    ComposeResult result;
    {
        AllocationLimit limit(1'000'000); // the 2.4 MB view picture cannot be made
        EXPECT_FALSE(composeImage(image, params, nullptr, result));
    }
    EXPECT_FALSE(result.picture.isValid());
    // A view the picture fits into works once more memory is there.
    EXPECT_TRUE(composeImage(image, params, nullptr, result));
    EXPECT_TRUE(result.picture.isValid());
}

} // namespace
