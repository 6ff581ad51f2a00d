#include "engine/show/show_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

TEST(TransitionPacing, PriorityPreviewAndBlockSize) {
    struct Case {
        int32_t blockSize;
        int32_t stepDelay;
        int32_t priority;
        bool preview;
        TransitionPacing expected;
    };
    const Case cases[] = {
        {8, 10, 0, false, {8, 10, 1, 20}},
        {2, 10, 0, false, {2, 10, 2, 20}}, // "Low" with a stored block of exactly 2
        {2, 10, 0, true, {1, 20, 2, 20}},  // decided by the stored size, not the quarter
        {8, 0, 1, false, {8, 0, 4, 0}},
        {8, 3, 2, false, {8, 3, 16, 0}},
        {9, 3, 2, true, {2, 6, 8, 0}},   // a quarter, doubled delay; 8 sleeps of 6 ms per tick
        {8, 5, 2, false, {8, 5, 10, 0}}, // the sleeps of one tick stay within 50 ms
        {8, 20, 1, false, {8, 20, 2, 0}},
        {8, 60, 2, false, {8, 60, 1, 0}}, // one frame per tick when one delay is longer
        // A damaged or hostile delay: at most a second per frame, one frame per tick.
        {8, 0x7FFFFFFF, 2, false, {8, 1000, 1, 0}},
        {8, 0x7FFFFFFF, 1, true, {2, 2000, 1, 0}},
        {8, 1001, 0, false, {8, 1000, 1, 20}},
        {3, 5, 1, true, {1, 10, 4, 0}}, // a quarter of 3 is 0, used as 1
        {0, 5, 1, false, {1, 5, 4, 0}},
        {-8, -5, 1, true, {1, 0, 4, 0}}, // damaged values: no negative sleep
        {8, 5, 7, false, {8, 5, 4, 0}},  // an unknown priority paces as "Normal"
    };
    for (const Case& c : cases) {
        TransitionEffect effect{};
        effect.blockSize = c.blockSize;
        effect.stepDelay = c.stepDelay;
        const TransitionPacing p = transitionPacing(effect, c.priority, c.preview);
        SCOPED_TRACE(testing::Message() << "block " << c.blockSize << " delay " << c.stepDelay
                                        << " priority " << c.priority << " preview " << c.preview);
        EXPECT_EQ(p.blockSize, c.expected.blockSize);
        EXPECT_EQ(p.stepDelayMs, c.expected.stepDelayMs);
        EXPECT_EQ(p.stepsPerTick, c.expected.stepsPerTick);
        EXPECT_EQ(p.timerPeriodMs, c.expected.timerPeriodMs);
    }
}

TEST(CaptionFont, HeightWeightAndFaceName) {
    const CaptionFont regular = captionFont(24, false, true, "Arial", false);
    EXPECT_EQ(regular.height, -24);
    EXPECT_EQ(regular.weight, 400);
    EXPECT_TRUE(regular.italic);
    EXPECT_EQ(std::string(regular.faceName.data()), "Arial");
    // Half the size in preview, truncated.
    EXPECT_EQ(captionFont(25, true, false, "Arial", true).height, -12);
    EXPECT_EQ(captionFont(25, true, false, "Arial", true).weight, 700);
    // Cut to 31 characters, and only the text before a NUL counts.
    const std::string longName(40, 'x');
    EXPECT_EQ(std::string(captionFont(10, false, false, longName, false).faceName.data()),
              std::string(31, 'x'));
    EXPECT_EQ(
        std::string(captionFont(10, false, false, std::string("Ab\0cd", 5), false).faceName.data()),
        "Ab");
}

TEST(CaptionFont, FromTheCaptionSettings) {
    CaptionSettings captions{};
    captions.size = 30;
    captions.bold = 1;
    std::fill(std::begin(captions.faceName), std::end(captions.faceName), 'y'); // no NUL at all
    const CaptionFont font = captionFont(captions, true);
    EXPECT_EQ(font.height, -15);
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(std::string(font.faceName.data()), std::string(31, 'y'));
}

TEST(CaptionText, OneSpaceEachSide) {
    EXPECT_EQ(captionText("Tom & Jerry"), " Tom & Jerry ");
    EXPECT_EQ(captionText(""), "  ");
}

TEST(CaptionPlacement, SixLocations) {
    struct Case {
        int32_t location;
        int32_t textWidth;
        CaptionRect shadow;
    };
    // A 200 x 100 view and a 50 x 20 caption, plus one wider than the view.
    const Case cases[] = {
        {1, 50, {4, 1, 54, 21}},       {2, 50, {76, 1, 126, 21}},   {3, 50, {146, 1, 196, 21}},
        {4, 50, {4, 80, 54, 100}},     {5, 50, {76, 80, 126, 100}}, {6, 50, {146, 80, 196, 100}},
        {5, 255, {-26, 80, 229, 100}}, // cut at both edges when centred
        {6, 255, {-59, 80, 196, 100}}, // cut at the left edge when placed right
    };
    for (const Case& c : cases) {
        const CaptionPlacement p = placeCaption(c.location, 200, 100, c.textWidth, 20);
        SCOPED_TRACE(testing::Message() << "location " << c.location << " width " << c.textWidth);
        ASSERT_TRUE(p.draw);
        EXPECT_EQ(p.shadow.left, c.shadow.left);
        EXPECT_EQ(p.shadow.top, c.shadow.top);
        EXPECT_EQ(p.shadow.right, c.shadow.right);
        EXPECT_EQ(p.shadow.bottom, c.shadow.bottom);
        // The text sits one pixel up and to the left.
        EXPECT_EQ(p.text.left, c.shadow.left - 1);
        EXPECT_EQ(p.text.top, c.shadow.top - 1);
        EXPECT_EQ(p.text.right, c.shadow.right - 1);
        EXPECT_EQ(p.text.bottom, c.shadow.bottom - 1);
    }
    EXPECT_FALSE(placeCaption(0, 200, 100, 50, 20).draw);
    EXPECT_FALSE(placeCaption(7, 200, 100, 50, 20).draw);
    EXPECT_FALSE(placeCaption(-1, 200, 100, 50, 20).draw);
}

} // namespace
