// Progressive JPEGs with many scans: each scan costs a pass over the whole
// image, so a decode gives up past the scan limit, and a caller can abandon
// a long decode through the hint.
#include "imaging/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A greyscale progressive JPEG of size x size whose scans each carry one DCT
// coefficient, refined bit by bit `refinements` times: 64 x (1 + refinements)
// scans.
std::vector<uint8_t> manyScanJpeg(int size, int refinements) {
    std::vector<jpeg_scan_info> scans;
    for (int k = 0; k < 64; ++k) {
        const int first = refinements; // the first scan leaves that many low bits out
        scans.push_back({1, {0, 0, 0, 0}, k, k, 0, first});
        for (int al = first - 1; al >= 0; --al)
            scans.push_back({1, {0, 0, 0, 0}, k, k, al + 1, al});
    }
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(size);
    cinfo.image_height = static_cast<JDIMENSION>(size);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    cinfo.scan_info = scans.data();
    cinfo.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(size));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < size; ++x)
            row[static_cast<size_t>(x)] =
                static_cast<uint8_t>((x * 7 + cinfo.next_scanline * 3) ^ x);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> file(out, out + outSize);
    std::free(out);
    return file;
}

TEST(JpegScans, FilesPastTheScanLimitAreRefused) {
    const struct {
        int refinements;
        bool decodes;
    } cases[] = {
        {0, true},   // 64 scans
        {2, true},   // 192 scans
        {4, false},  // 320 scans
        {10, false}, // 704 scans
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << 64 * (1 + c.refinements) << " scans");
        const std::vector<uint8_t> file = manyScanJpeg(64, c.refinements);
        Image image;
        EXPECT_EQ(image.decode(file.data(), file.size(), kFormatAny), c.decodes);
        if (c.decodes) {
            EXPECT_EQ(image.width(), 64u);
        }
    }
}

// The cancel question comes during the decode; the first true ends it.
TEST(JpegScans, ACancelledDecodeFails) {
    const std::vector<uint8_t> file = manyScanJpeg(128, 2);
    struct Counter {
        int asked = 0;
        int cancelAt = 0; // 0: never
    };
    const auto ask = [](void* context) {
        auto* counter = static_cast<Counter*>(context);
        ++counter->asked;
        return counter->cancelAt != 0 && counter->asked >= counter->cancelAt;
    };
    Counter never;
    DecodeHint hint;
    hint.cancelled = ask;
    hint.context = &never;
    Image image;
    ASSERT_TRUE(image.decode(file.data(), file.size(), kFormatAny, hint));
    EXPECT_GT(never.asked, 100); // asked all along the scans

    Counter early{.cancelAt = 10};
    hint.context = &early;
    EXPECT_FALSE(image.decode(file.data(), file.size(), kFormatAny, hint));
    EXPECT_EQ(early.asked, 10);
}

} // namespace
