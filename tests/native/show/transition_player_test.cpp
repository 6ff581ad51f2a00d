#include "engine/show/transition_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/native/show/test_random.h"

namespace {

std::vector<BlitTile> stepOnce(TransitionPlayer& player, bool advance, bool& more) {
    std::vector<BlitTile> copied;
    more = player.step([&](const BlitTile& t) { copied.push_back(t); }, advance);
    return copied;
}

TEST(TransitionPlayer, CopiesEachFrameTwiceThenAdvances) {
    LcgRandom random;
    TransitionPlayer player;
    player.begin(static_cast<int32_t>(TransitionType::WipeDown), 10, 6, 4, random);
    ASSERT_EQ(player.steps(), 2);
    bool more = false;
    // The display buffer, then the window: the same tiles, one advance.
    const auto first = stepOnce(player, false, more);
    EXPECT_TRUE(more);
    EXPECT_EQ(stepOnce(player, true, more), first);
    EXPECT_TRUE(more);
    EXPECT_EQ(player.currentStep(), 1);
    const auto last = stepOnce(player, true, more);
    EXPECT_FALSE(more);
    EXPECT_EQ(last, (std::vector<BlitTile>{{0, 4, 10, 6, 0, 4}}));
    // Finished: nothing more is copied.
    EXPECT_TRUE(stepOnce(player, true, more).empty());
    EXPECT_FALSE(more);
}

TEST(TransitionPlayer, FrameStopsAtAnAllZeroTile) {
    LcgRandom random;
    TransitionPlayer player;
    // A 1 x 1 box: one tile, the other three slots end the frame.
    player.begin(static_cast<int32_t>(TransitionType::BoxIn), 1, 1, 1, random);
    ASSERT_EQ(player.tilesPerStep(), 4);
    bool more = true;
    EXPECT_EQ(stepOnce(player, true, more), (std::vector<BlitTile>{{0, 0, 1, 1, 0, 0}}));
    EXPECT_FALSE(more);
}

TEST(TransitionPlayer, WithoutATileListTheStepsRunWithoutCopying) {
    LcgRandom random;
    TransitionPlayer player;
    player.begin(static_cast<int32_t>(TransitionType::Dissolve), 32767, 32767, 1, random);
    EXPECT_FALSE(player.hasTiles());
    ASSERT_EQ(player.steps(), 32768);
    int32_t steps = 0;
    bool more = true;
    while (more) {
        EXPECT_TRUE(stepOnce(player, true, more).empty());
        ++steps;
    }
    EXPECT_EQ(steps, 32768);
}

TEST(TransitionPlayer, UnknownTypeFinishesAtOnceAndClearEmpties) {
    LcgRandom random;
    TransitionPlayer player;
    player.begin(static_cast<int32_t>(TransitionType::Dissolve), 40, 30, 4, random);
    ASSERT_TRUE(player.hasTiles());
    // A new transition discards the unfinished one.
    player.begin(22, 40, 30, 4, random);
    bool more = true;
    EXPECT_TRUE(stepOnce(player, true, more).empty());
    EXPECT_FALSE(more);
    player.begin(static_cast<int32_t>(TransitionType::Cut), 40, 30, 4, random);
    player.clear();
    EXPECT_FALSE(player.hasTiles());
    EXPECT_EQ(player.steps(), 0);
    EXPECT_EQ(player.tilesPerStep(), 0);
    EXPECT_EQ(player.currentStep(), 0);
}

TEST(TransitionPlayer, RuntimeGeneratorStillCoversEveryCell) {
    TransitionPlayer player;
    player.begin(static_cast<int32_t>(TransitionType::Dissolve), 30, 20, 3);
    int64_t area = 0;
    bool more = true;
    while (more) {
        more = player.step(
            [&](const BlitTile& t) { area += int64_t{t.right - t.left} * (t.bottom - t.top); },
            true);
    }
    EXPECT_EQ(area, 30 * 20);
}

} // namespace
