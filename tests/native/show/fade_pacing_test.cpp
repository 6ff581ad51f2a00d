#include "engine/show/fade_pacing.h"

#include "engine/show/transitions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(FadeLength, FromTheEntryAndThePriority) {
    struct Case {
        int32_t stepDelay;
        int32_t priority;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 1, kDefaultFadeMs},      // no length given: a second
        {-40, 1, kDefaultFadeMs},    // a damaged length likewise
        {2500, 1, 2500},             // "Normal": as stored
        {2500, 0, 5000},             // "Low": twice as long
        {2500, 2, 1250},             // "High": half
        {1, 2, 1},                   // never 0
        {0x7FFFFFFF, 1, kMaxFadeMs}, // at most ten seconds
        {0x7FFFFFFF, 0, kMaxFadeMs * 2},
        {700, 9, 700}, // an unknown priority as "Normal"
    };
    for (const Case& c : cases) {
        TransitionEffect effect{};
        effect.type = kFadeEffectType;
        effect.stepDelay = c.stepDelay;
        EXPECT_EQ(fadeLengthMs(effect, c.priority), c.expected)
            << "delay " << c.stepDelay << " priority " << c.priority;
    }
}

TEST(FadeClock, ShareAtTheStartTheMiddleAndTheEndFollowsTheTime) {
    // Frames every 17 ms, and the same fade with frames every 40 ms: the
    // share is the time, not the number of frames.
    for (const uint64_t frameMs : {17u, 40u}) {
        FadeClock clock;
        clock.start(1000, 5000);
        EXPECT_DOUBLE_EQ(clock.share(), 0.0);
        EXPECT_FALSE(clock.finished());
        double middle = 0;
        uint64_t now = 5000;
        while (now + frameMs <= 5500) {
            now += frameMs;
            middle = clock.advance(now);
        }
        EXPECT_NEAR(middle, 0.5, 0.041) << frameMs;
        EXPECT_DOUBLE_EQ(middle, static_cast<double>(now - 5000) / 1000) << frameMs;
        while (!clock.finished()) {
            now += frameMs;
            clock.advance(now);
        }
        EXPECT_DOUBLE_EQ(clock.share(), 1.0);
        EXPECT_LT(now - 5000, 1000 + frameMs) << frameMs; // ends on time
        EXPECT_DOUBLE_EQ(clock.advance(now + 500), 1.0);  // and stays at the end
    }
}

TEST(FadeClock, ASlowFrameDoesNotMakeItJump) {
    struct Case {
        uint64_t gapMs;    // the time between two frames
        double expectedAt; // the share after that frame
    };
    // A 1000 ms fade at 0.1; then one frame after the gap.
    const Case cases[] = {
        {17, 0.117}, {50, 0.15}, {51, 0.15}, // counted up to kFadeMaxStepMs
        {700, 0.15},                         // a stall of 700 ms moves it on by one step only
        {0, 0.1},
    };
    for (const Case& c : cases) {
        FadeClock clock;
        clock.start(1000, 0);
        uint64_t now = 0;
        for (int i = 0; i < 5; ++i)
            clock.advance(now += 20);
        ASSERT_DOUBLE_EQ(clock.share(), 0.1);
        EXPECT_NEAR(clock.advance(now + c.gapMs), c.expectedAt, 1e-9) << c.gapMs;
    }
    // A clock that goes back moves nothing.
    FadeClock clock;
    clock.start(1000, 100);
    clock.advance(140);
    EXPECT_DOUBLE_EQ(clock.advance(120), 0.04);
    EXPECT_DOUBLE_EQ(clock.advance(150), 0.05);
}

TEST(FadeClock, ALengthOfZeroEndsAtTheFirstFrame) {
    FadeClock clock;
    clock.start(0, 10);
    EXPECT_FALSE(clock.finished());
    EXPECT_DOUBLE_EQ(clock.advance(11), 1.0);
    EXPECT_TRUE(clock.finished());
}

TEST(ShownTransitionType, AnimationsOffLeaveOnlyCutAndFade) {
    const int32_t cut = static_cast<int32_t>(TransitionType::Cut);
    for (int32_t type = 0; type < kEffectTypeCount; ++type) {
        EXPECT_EQ(shownTransitionType(type, true), type) << type;
        EXPECT_EQ(shownTransitionType(type, false), type == kFadeEffectType ? type : cut) << type;
    }
    EXPECT_EQ(kFadeEffectType, static_cast<int32_t>(TransitionType::Fade));
}

} // namespace
