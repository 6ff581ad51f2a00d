#include "engine/media/video_layout.h"

#include <gtest/gtest.h>

TEST(VideoLayout, EachDisplaySizeIsCentredInTheView) {
    // A 320 x 240 video in a 1024 x 768 view, and odd sizes where halves and
    // centring truncate.
    const struct {
        int32_t code;
        uint32_t vw, vh, W, H;
        VideoRect expected;
    } cases[] = {
        {0, 320, 240, 1024, 768, {352, 264, 320, 240}},
        {1, 320, 240, 1024, 768, {432, 324, 160, 120}},
        {2, 320, 240, 1024, 768, {192, 144, 640, 480}},
        {4, 320, 240, 1024, 768, {0, 0, 1024, 768}},
        {5, 320, 240, 1024, 768, {384, 288, 256, 192}},
        {6, 320, 240, 1024, 768, {256, 192, 512, 384}},
        {7, 320, 240, 1024, 768, {150, 112, 724, 543}},
        {3, 320, 240, 1024, 768, {352, 264, 320, 240}},  // unused code: original
        {99, 320, 240, 1024, 768, {352, 264, 320, 240}}, // unknown code: original
        {1, 33, 25, 101, 77, {42, 32, 16, 12}},
        {4, 160, 60, 1024, 768, {0, 192, 1024, 384}},       // wide video: bars above and below
        {4, 60, 160, 1024, 768, {368, 0, 288, 768}},        // tall video: bars left and right
        {2, 800, 600, 1024, 768, {-288, -216, 1600, 1200}}, // larger than the view
        {6, 0, 240, 1024, 768, {512, 384, 0, 0}},
        {4, 320, 240, 0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(videoRect(c.code, c.vw, c.vh, c.W, c.H), c.expected)
            << "code " << c.code << " video " << c.vw << "x" << c.vh << " view " << c.W << "x"
            << c.H;
}

TEST(VideoLayout, HugeSidesStayInRange) {
    const VideoRect r = videoRect(2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    EXPECT_LE(r.x, 0);
}
