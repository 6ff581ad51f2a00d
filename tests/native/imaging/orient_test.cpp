/*
 * Checks orientImage against each EXIF orientation. It numbers the pixels of a 3 x 2 picture,
 * applies the turn or mirror, and reads the numbers back row by row, at both 24 and 8 bits per
 * pixel.
 */
#include "imaging/orient.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 3 x 2 picture whose pixel (x, y) has blue = 10 * y + x.
Image numberedImage(uint32_t bpp) {
    Image image;
    EXPECT_TRUE(image.create(3, 2, bpp));
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            image.row(y)[x * (bpp / 8)] = static_cast<uint8_t>(10 * y + x);
    return image;
}

std::vector<std::vector<int>> blues(const Image& image) {
    std::vector<std::vector<int>> rows;
    const uint32_t bytes = image.bitsPerPixel() / 8;
    for (uint32_t y = 0; y < image.height(); ++y) {
        rows.emplace_back();
        for (uint32_t x = 0; x < image.width(); ++x)
            rows.back().push_back(image.row(y)[x * bytes]);
    }
    return rows;
}

TEST(OrientImage, TurnsByEachExifOrientation) {
    using Rows = std::vector<std::vector<int>>;
    // For orientation 6, the first output row is the first input column read upward, 10 then 0,
    // and the 3 x 2 picture becomes 2 x 3. Orientation 9 lies outside the range and leaves the
    // picture as it was.
    const struct {
        int orientation;
        Rows expected;
    } cases[] = {
        {1, {{0, 1, 2}, {10, 11, 12}}},
        {2, {{2, 1, 0}, {12, 11, 10}}},
        {3, {{12, 11, 10}, {2, 1, 0}}},
        {4, {{10, 11, 12}, {0, 1, 2}}},
        {5, {{0, 10}, {1, 11}, {2, 12}}},
        {6, {{10, 0}, {11, 1}, {12, 2}}}, // a quarter clockwise
        {7, {{12, 2}, {11, 1}, {10, 0}}},
        {8, {{2, 12}, {1, 11}, {0, 10}}}, // a quarter anticlockwise
        {9, {{0, 1, 2}, {10, 11, 12}}},
    };
    for (uint32_t bpp : {24u, 8u}) {
        for (const auto& c : cases) {
            Image image = numberedImage(bpp);
            ASSERT_TRUE(orientImage(image, c.orientation));
            EXPECT_EQ(blues(image), c.expected) << "orientation " << c.orientation << ", " << bpp;
            EXPECT_EQ(image.bitsPerPixel(), bpp);
        }
    }
}

TEST(OrientImage, TheQuarterTurnsSwapTheSides) {
    // Values outside 1 to 8, such as -1, 0, 9 and 10, still succeed; only 5 to 8 leave the picture
    // 2 pixels wide.
    for (int orientation = -1; orientation <= 10; ++orientation) {
        Image image = numberedImage(24);
        ASSERT_TRUE(orientImage(image, orientation));
        EXPECT_EQ(orientationSwapsSides(orientation), image.width() == 2) << orientation;
        EXPECT_EQ(orientationSwapsSides(orientation), orientation >= 5 && orientation <= 8)
            << orientation;
    }
}

} // namespace
