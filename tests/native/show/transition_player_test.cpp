#include "engine/show/transition_player.h"

#include <gtest/gtest.h>

#include <ostream>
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

namespace {

struct PlayedFrame {
    size_t pane;
    uint64_t at;
    friend bool operator==(const PlayedFrame&, const PlayedFrame&) = default;
    friend std::ostream& operator<<(std::ostream& out, const PlayedFrame& f) {
        return out << "pane " << f.pane << " at " << f.at;
    }
};

struct TickPane {
    int32_t steps;
    uint32_t delayMs;
    int32_t framesLeft; // in the whole transition
};

// Runs one tick on a simulated clock where a frame takes frameMs; returns the
// frames played and sets endMs to the end of the tick.
std::vector<PlayedFrame> runTick(std::vector<TickPane> panes, uint64_t frameMs, uint64_t& endMs) {
    TransitionTick tick;
    uint64_t now = 0;
    for (size_t p = 0; p < panes.size(); ++p) {
        tick.add(p, panes[p].steps, panes[p].delayMs, now);
    }
    std::vector<PlayedFrame> played;
    for (int guard = 0; guard < 1000; ++guard) {
        const TransitionTick::Next next = tick.next(now);
        if (next.done) {
            break;
        }
        if (next.waitMs > 0) {
            now += next.waitMs;
            continue;
        }
        played.push_back({next.pane, now});
        now += frameMs;
        tick.played(next.pane, --panes[next.pane].framesLeft > 0, now);
    }
    endMs = now;
    return played;
}

} // namespace

TEST(TransitionTick, OnePaneSleepsItsDelayAfterEachFrame) {
    uint64_t end = 0;
    const auto played = runTick({{4, 10, 100}}, 0, end);
    EXPECT_EQ(played, (std::vector<PlayedFrame>{{0, 0}, {0, 10}, {0, 20}, {0, 30}}));
    EXPECT_EQ(end, 40u); // the delay after the last frame of the tick too
}

// Transitions on several monitors share their waits: each keeps the pace it
// has alone (on one thread that slept per pane, each ran n times slower).
TEST(TransitionTick, PanesWaitSideBySideNotInTurn) {
    uint64_t end = 0;
    auto played = runTick({{4, 10, 100}, {4, 10, 100}, {4, 10, 100}}, 0, end);
    std::vector<PlayedFrame> expected;
    for (uint64_t t = 0; t < 40; t += 10) {
        for (size_t p = 0; p < 3; ++p) {
            expected.push_back({p, t});
        }
    }
    EXPECT_EQ(played, expected);
    EXPECT_EQ(end, 40u);
    // With the frames' own time (2 ms each) the panes' frames follow each
    // other; the first pane's delays still start at its own frames.
    played = runTick({{2, 10, 100}, {2, 10, 100}}, 2, end);
    EXPECT_EQ(played, (std::vector<PlayedFrame>{{0, 0}, {1, 2}, {0, 12}, {1, 14}}));
    EXPECT_EQ(end, 26u);
}

TEST(TransitionTick, DifferentPacesAndAnEndingTransition) {
    uint64_t end = 0;
    // A quick pane (no delay), a slow one (25 ms), one with a single frame
    // left: it ends without a wait.
    const auto played = runTick({{4, 0, 100}, {2, 25, 100}, {4, 10, 1}}, 0, end);
    EXPECT_EQ(played,
              (std::vector<PlayedFrame>{{0, 0}, {1, 0}, {2, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 25}}));
    EXPECT_EQ(end, 50u);
    // Nothing added: the tick is over at once.
    TransitionTick empty;
    EXPECT_TRUE(empty.next(0).done);
}
