/*
 * Checks ShowHistory, a bounded list of shown pictures with a cursor that back and forward move
 * along. Each test fills a fresh history through shown(), moves the cursor with walk(), and
 * compares the items met, current(), steppedBack() and size() with expected values. The cases
 * cover the ends of the list, the loss of the oldest entries beyond capacity, a new picture while
 * stepped back, and forget() removing every entry of a picture while the cursor lands on a
 * neighbour.
 */
#include "engine/show/show_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

ShownPicture item(int32_t n) {
    // The second field is the fromFolders flag, so every picture built here counts as a non-folder
    // item.
    return ShownPicture{n, false};
}

// Steps through the history: 'L' back, 'R' forward; the items met, -1 where
// the step found nothing.
std::vector<int32_t> walk(ShowHistory& h, const char* keys) {
    std::vector<int32_t> met;
    for (const char* k = keys; *k != '\0'; ++k) {
        ShownPicture p;
        // Any key other than 'L' steps forward.
        const bool moved = *k == 'L' ? h.back(p) : h.forward(p);
        met.push_back(moved ? p.item : -1);
    }
    return met;
}

TEST(ShowHistory, StepsBackAndForthThroughWhatWasShown) {
    struct Case {
        const char* what;
        int shown;
        const char* keys;
        std::vector<int32_t> met;
        // True only while the cursor sits behind the newest entry after the walk, as in the last
        // case: back to 2 and 1, forward to 2, with 3 still ahead.
        bool steppedBack;
    } cases[] = {
        {"nothing shown", 0, "LR", {-1, -1}, false},
        {"one picture: nowhere to go", 1, "LR", {-1, -1}, false},
        {"back twice and forward twice", 3, "LLRR", {1, 0, 1, 2}, false},
        {"forward at the newest: the order goes on", 3, "R", {-1}, false},
        {"back past the oldest stays there", 2, "LLLR", {0, -1, -1, 1}, false},
        {"still back", 4, "LLR", {2, 1, 2}, true},
    };
    for (const Case& c : cases) {
        ShowHistory h;
        for (int i = 0; i < c.shown; ++i)
            h.shown(item(i));
        EXPECT_EQ(walk(h, c.keys), c.met) << c.what;
        EXPECT_EQ(h.steppedBack(), c.steppedBack) << c.what;
    }
}

TEST(ShowHistory, KeepsTheNewestUpToItsCapacityAtLeastFifty) {
    ShowHistory h;
    EXPECT_GE(h.capacity(), 50u);
    // Thirty more than fit, so the oldest thirty must have been dropped.
    const int32_t total = static_cast<int32_t>(h.capacity()) + 30;
    for (int32_t i = 0; i < total; ++i)
        h.shown(item(i));
    EXPECT_EQ(h.size(), h.capacity());
    // Back as far as it goes: the oldest kept is the capacity-th newest.
    ShownPicture p;
    int32_t last = -1;
    size_t steps = 0;
    while (h.back(p)) {
        // The first back step from the newest, total - 1, meets total - 2.
        EXPECT_EQ(p.item, last == -1 ? total - 2 : last - 1);
        last = p.item;
        ++steps;
    }
    EXPECT_EQ(steps, h.capacity() - 1);
    EXPECT_EQ(last, total - static_cast<int32_t>(h.capacity()));
    // And forward again to the newest.
    size_t forward = 0;
    while (h.forward(p))
        ++forward;
    EXPECT_EQ(forward, steps);
    EXPECT_EQ(p.item, total - 1);

    ShowHistory small(3);
    for (int32_t i = 0; i < 5; ++i)
        small.shown(item(i));
    // Only 2, 3 and 4 are kept, so stepping back from 4 meets 3 and 2 and then stops.
    EXPECT_EQ(walk(small, "LLL"), (std::vector<int32_t>{3, 2, -1}));
}

TEST(ShowHistory, ANewPictureAfterSteppingBackBecomesTheNewest) {
    ShowHistory h;
    for (int32_t i = 0; i < 3; ++i)
        h.shown(item(i));
    ShownPicture p;
    ASSERT_TRUE(h.back(p));
    h.shown(item(7));
    EXPECT_FALSE(h.steppedBack());
    // The new picture goes after 2 without dropping it, so the walk back from 7 meets 2, 1 and 0.
    EXPECT_EQ(walk(h, "LLLL"), (std::vector<int32_t>{2, 1, 0, -1}));
}

TEST(ShowHistory, ForgottenPicturesLeaveTheHistory) {
    struct Case {
        const char* what;
        std::vector<int32_t> shown;
        const char* before; // steps before the picture on screen is forgotten
        int32_t current;    // on screen afterwards; -1 none
        const char* after;
        std::vector<int32_t> met;
    } cases[] = {
        {"the newest: the one before it is on screen", {0, 1, 2}, "", 1, "LR", {0, 1}},
        {"the oldest after stepping back: the next one", {0, 1, 2}, "LL", 1, "LRR", {-1, 2, -1}},
        {"every showing of it", {0, 1, 0, 2, 0}, "", 2, "LL", {1, -1}},
        {"the only one", {4}, "", -1, "LR", {-1, -1}},
    };
    for (const Case& c : cases) {
        ShowHistory h;
        for (int32_t i : c.shown)
            h.shown(item(i));
        // The result is ignored; this walk only places the cursor.
        walk(h, c.before);
        ShownPicture on;
        ASSERT_TRUE(h.current(on)) << c.what;
        h.forget(on);
        ShownPicture now;
        EXPECT_EQ(h.current(now) ? now.item : -1, c.current) << c.what;
        EXPECT_EQ(walk(h, c.after), c.met) << c.what;
    }
    // Forgetting another picture keeps the one on screen.
    {
        ShowHistory h;
        for (int32_t i = 0; i < 4; ++i)
            h.shown(item(i));
        walk(h, "L");
        h.forget(item(0));
        ShownPicture on;
        ASSERT_TRUE(h.current(on));
        EXPECT_EQ(on.item, 2);
        EXPECT_EQ(walk(h, "LLRR"), (std::vector<int32_t>{1, -1, 2, 3}));
    }
    // A store's item and a folder picture of the same number are not the same.
    ShowHistory h;
    h.shown(ShownPicture{3, true});
    h.shown(ShownPicture{3, false});
    h.forget(ShownPicture{3, false});
    ShownPicture p;
    ASSERT_TRUE(h.current(p));
    // The folder flag takes part in matching, so only the non-folder entry left.
    EXPECT_TRUE(p.fromFolders);
}

} // namespace
