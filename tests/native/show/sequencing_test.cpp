/*
 * Tests the show's order logic: the ShuffleBag that deals indices without repeats, the
 * ShowSequencer state machine, and the helpers that turn stored settings into a ShowConfig. The
 * sequencer is driven by hand: next() returns one ShowAction, and the test answers it with the
 * matching report call (reportOpening, reportItemCount, reportItem, reportWait or
 * reportAnimationStopped) before calling next() again. Many tests count their steps, so a step
 * count also fixes the state the sequencer is in afterwards. Random sources are seeded or
 * scripted, so every drawn order repeats from run to run.
 */
#include "engine/show/sequencing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "engine/show/audio_sequencing.h"
#include "engine/show/folder_sequence.h"
#include "engine/show/shuffle_bag.h"
#include "tests/native/show/test_random.h"

namespace {

using K = ShowActionKind;
using O = ItemOutcome;

// ---- ShuffleBag ----

TEST(ShuffleBag, DrawTakesTheSlotAndMovesTheLastIntoIt) {
    // r = 5 % 4 = 1, then 0 % 3 = 0, then 7 % 2 = 1, then 0 % 1 = 0.
    ScriptedRandom random({5, 0, 7, 0});
    // The bag starts empty and is given no refill, so the first draw must fill it for the count
    // passed in. Trace: the slots are 0..3; drawing slot 1 moves 3 into it, giving [0,3,2]. Slot 0
    // then yields 0 and 2 moves in, giving [2,3]. Slot 1 yields 3, and the last draw yields 2.
    ShuffleBag bag;
    std::vector<int32_t> drawn;
    for (int i = 0; i < 4; ++i) {
        drawn.push_back(bag.draw(4, random));
    }
    EXPECT_EQ(drawn, (std::vector<int32_t>{1, 0, 3, 2}));
    // Once every slot is drawn, top() reports -1 and the bag asks to be refilled.
    EXPECT_EQ(bag.top(), -1);
    EXPECT_TRUE(bag.needsRefill());
}

TEST(ShuffleBag, EveryIndexOnceBeforeAnyAgain) {
    LcgRandom random(3);
    ShuffleBag bag;
    // Counts of 1 and 2 are the edge cases: a bag of one holds nothing to shuffle, and a bag of
    // two can only swap.
    for (int32_t n : {1, 2, 7, 51}) {
        bag.refill(n);
        for (int round = 0; round < 3; ++round) {
            std::set<int32_t> seen;
            for (int32_t i = 0; i < n; ++i) {
                seen.insert(bag.draw(n, random));
            }
            // A set of n values whose smallest is 0 and largest is n - 1 is exactly 0..n-1, so
            // each round holds every index once.
            EXPECT_EQ(static_cast<int32_t>(seen.size()), n);
            EXPECT_EQ(*seen.begin(), 0);
            EXPECT_EQ(*seen.rbegin(), n - 1);
        }
    }
}

TEST(ShuffleBag, NothingToDrawFromAnEmptyBag) {
    LcgRandom random;
    ShuffleBag bag;
    // A count of zero or below yields -1 rather than a slot, and leaves the bag still waiting for
    // a refill.
    EXPECT_EQ(bag.draw(0, random), -1);
    EXPECT_EQ(bag.draw(-3, random), -1);
    EXPECT_TRUE(bag.needsRefill());
}

// ---- ShowSequencer ----

struct ShowLog {
    std::vector<int32_t> shown;     // items put on screen, in order
    // Holds every ShowItem action, Skipped ones included, so a test can check that an item was
    // tried even though it never reached the screen.
    std::vector<int32_t> attempted; // items read, shown or passed over
};

// Drives the sequencer as the worker does, every wait ending at once.
ShowLog drive(ShowSequencer& seq, const std::vector<ItemOutcome>& items, int steps) {
    // Each step is exactly one next() call. Nothing and PostStartAudio need no report, and every
    // other action is answered at once, so a run of N steps is fully predictable.
    ShowLog run;
    for (int i = 0; i < steps; ++i) {
        const ShowAction a = seq.next();
        switch (a.kind) {
        case K::PlayOpening:
            seq.reportOpening(OpeningOutcome::Absent);
            break;
        case K::ReadItemCount:
            seq.reportItemCount(true, static_cast<int32_t>(items.size()));
            break;
        case K::ShowItem: {
            const ItemOutcome o = items[static_cast<size_t>(a.index)];
            run.attempted.push_back(a.index);
            // A Skipped outcome counts as attempted but not as shown, which is how an unreadable
            // item looks to the sequencer.
            if (o != O::Skipped) {
                run.shown.push_back(a.index);
            }
            seq.reportItem(o);
            break;
        }
        case K::WaitEffectDone:
        case K::WaitVideoDone:
            seq.reportWait(WaitResult::Signalled);
            break;
        case K::Hold:
            seq.reportWait(WaitResult::TimedOut);
            break;
        case K::PollAnimation:
            seq.reportAnimationStopped(true);
            break;
        case K::Nothing:
        case K::PostStartAudio:
            break;
        }
    }
    return run;
}

ShowConfig config(ShowOrder order, int32_t delay = 0, int32_t unit = 0) {
    ShowConfig c;
    c.order = order;
    c.delay = delay;
    c.delayUnit = unit;
    // Set so that transition effects are not turned off for lack of still images.
    c.hasStillImages = true;
    return c;
}

std::vector<ItemOutcome> images(size_t n) {
    return std::vector<ItemOutcome>(n, O::Image);
}

TEST(ShowSequencer, RandomOrderNeverRepeatsAnItemAtOnce) {
    for (size_t count : {2, 3, 5, 8}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            for (int32_t start : {0, 1}) {
                LcgRandom random(seed);
                ShowSequencer seq(config(ShowOrder::Random), {}, start, random);
                // With 4000 steps there are well over 500 items shown, enough for every item to
                // appear and for any back-to-back repeat to be caught.
                const ShowLog run = drive(seq, images(count), 4000);
                ASSERT_GT(run.shown.size(), 500u);
                // The item on screen when the last show ended does not open this one.
                EXPECT_NE(run.shown.front(), start);
                for (size_t i = 1; i < run.shown.size(); ++i) {
                    ASSERT_NE(run.shown[i], run.shown[i - 1]) << "count " << count << " at " << i;
                }
                EXPECT_EQ(std::set<int32_t>(run.shown.begin(), run.shown.end()).size(), count);
            }
        }
    }
}

TEST(ShowSequencer, RandomOrderWithOneItemShowsItAgain) {
    LcgRandom random;
    ShowSequencer seq(config(ShowOrder::Random), {}, 0, random);
    // With one item there is nothing else to pick, so the rule against repeats gives way and item
    // 0 keeps showing.
    const ShowLog run = drive(seq, images(1), 60);
    EXPECT_GT(run.shown.size(), 5u);
    EXPECT_TRUE(std::all_of(run.shown.begin(), run.shown.end(), [](int32_t i) { return i == 0; }));
}

TEST(ShowSequencer, RandomOrderPassesOverUnreadableItems) {
    LcgRandom random(9);
    ShowSequencer seq(config(ShowOrder::Random), {}, 0, random);
    const ShowLog run = drive(seq, {O::Image, O::Skipped, O::Image, O::Video}, 2000);
    EXPECT_EQ(std::count(run.shown.begin(), run.shown.end(), 1), 0);
    EXPECT_GT(std::count(run.attempted.begin(), run.attempted.end(), 1), 0);
    // The check runs over attempts, not just shown items, so a skipped item still counts as the
    // last one and is not tried twice in a row.
    for (size_t i = 1; i < run.attempted.size(); ++i) {
        ASSERT_NE(run.attempted[i], run.attempted[i - 1]);
    }
}

TEST(ShowSequencer, SequentialOrderTable) {
    struct Case {
        int32_t start;
        std::vector<ItemOutcome> items;
        std::vector<int32_t> firstShown;
    };
    // A start of 7 or 3 lies past the three items and -4 lies below them; each of these begins at
    // item 0. Skipped items are passed over on every round. When only one item is showable, as
    // with start 1 over two Skipped items and an Image, that item repeats.
    const Case cases[] = {
        {0, images(3), {0, 1, 2, 0, 1, 2, 0}},
        {2, images(3), {2, 0, 1, 2}},
        {7, images(3), {0, 1, 2, 0}}, // persisted from a larger store
        {3, images(3), {0, 1, 2}},    // one past the end
        {-4, images(3), {0, 1, 2}},   // damaged value
        {0, {O::Image, O::Skipped, O::Image, O::Skipped}, {0, 2, 0, 2, 0}},
        {1, {O::Skipped, O::Skipped, O::Image}, {2, 2, 2}},
        {0, {O::Video, O::Animation, O::Image}, {0, 1, 2, 0, 1}},
    };
    for (const Case& c : cases) {
        LcgRandom random;
        ShowSequencer seq(config(ShowOrder::Sequential), {}, c.start, random);
        const ShowLog run = drive(seq, c.items, 200);
        ASSERT_GE(run.shown.size(), c.firstShown.size()) << "start " << c.start;
        EXPECT_TRUE(std::equal(c.firstShown.begin(), c.firstShown.end(), run.shown.begin()))
            << "start " << c.start;
    }
}

TEST(ShowSequencer, SequentialPositionIsTheItemOnScreen) {
    LcgRandom random;
    ShowSequencer seq(config(ShowOrder::Sequential), {}, 1, random);
    // The four steps are the opening, the audio start, the count and the pick of item 1. The index
    // reported is the item on screen, not the one after it.
    drive(seq, images(4), 4); // opening, audio, count, first pick
    EXPECT_EQ(seq.state(), ShowState::WaitEffect);
    EXPECT_EQ(seq.nextItemIndex(), 1);
    drive(seq, images(4), 2); // transition done, held
    EXPECT_EQ(seq.nextItemIndex(), 1);
    // A single next() both advances and picks, so the index moves straight from 1 to 2 and the
    // state is back at WaitEffect.
    drive(seq, images(4), 1); // advance and pick in one step
    EXPECT_EQ(seq.nextItemIndex(), 2);
    EXPECT_EQ(seq.state(), ShowState::WaitEffect);
}

TEST(ShowSequencer, DealsTheOneSequenceToOtherMonitors) {
    // Sequential: the primary's items and the other monitors' come in turn.
    {
        LcgRandom random;
        ShowSequencer seq(config(ShowOrder::Sequential), {}, 0, random);
        // Until the item count has been reported there is nothing to deal from.
        EXPECT_EQ(seq.dealItem(), -1); // before the count is known
        std::vector<int32_t> order;
        for (int i = 0; i < 6; ++i) {
            // The first call needs 4 steps (opening, audio, count, pick); later calls need 3
            // (transition done, hold, advance and pick). Each dealItem takes the next index from
            // the same sequence, so the two sources alternate: 0, 1, 2, 3, 4, 0 and so on.
            order.push_back(drive(seq, images(5), i == 0 ? 4 : 3).shown.at(0));
            order.push_back(seq.dealItem());
        }
        EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1}));
    }
    // Random: every round of the shared bag holds each item once.
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        LcgRandom random(seed);
        ShowSequencer seq(config(ShowOrder::Random), {}, 0, random);
        // Three steps reach ReadItemCount and report 6 items; no item is picked, so dealItem alone
        // empties each round of the shared bag.
        drive(seq, images(6), 3); // into the main sequence, count known
        for (int round = 0; round < 4; ++round) {
            std::set<int32_t> dealt;
            for (int i = 0; i < 6; ++i) {
                dealt.insert(seq.dealItem());
            }
            EXPECT_EQ(dealt.size(), 6u) << "seed " << seed << " round " << round;
        }
    }
}

// Passes the opening phase without an opening item.
void skipOpening(ShowSequencer& seq) {
    // The helper fails the test if there are extra steps or if audio does not start straight after
    // an absent opening.
    ASSERT_EQ(seq.next().kind, K::PlayOpening);
    seq.reportOpening(OpeningOutcome::Absent);
    ASSERT_EQ(seq.next().kind, K::PostStartAudio);
}

// A folder show that falls back to the store's own items: the sequence reads
// the count again and goes on from the given item, whatever it picked before.
TEST(ShowSequencer, RecountStartsTheMainSequenceAgainFromTheGivenItem) {
    LcgRandom random;
    ShowSequencer seq(config(ShowOrder::Sequential), {}, 0, random);
    skipOpening(seq);
    ASSERT_EQ(seq.next().kind, K::ReadItemCount);
    seq.reportItemCount(true, 1);
    ShowAction a = seq.next();
    ASSERT_EQ(a.kind, K::ShowItem);
    EXPECT_EQ(a.index, 0);
    // The recount is requested while item 0 is still out; the outcome reported afterwards does not
    // place that item. The next action rereads the count, and the sequence resumes at index 2 and
    // wraps: 2, 3, 0.
    seq.recount(2);
    seq.reportItem(O::Skipped); // the folder step's outcome: no longer wanted
    ASSERT_EQ(seq.next().kind, K::ReadItemCount);
    seq.reportItemCount(true, 4);
    std::vector<int32_t> shown;
    for (int i = 0; i < 3; ++i) {
        a = seq.next();
        ASSERT_EQ(a.kind, K::ShowItem);
        shown.push_back(a.index);
        seq.reportItem(O::Skipped);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 0}));
}

TEST(ShowSequencer, OpeningItemPlaysFirstThenAudioIsDue) {
    struct Case {
        OpeningOutcome outcome;
        K waitKind;
        bool animation;
    };
    const Case cases[] = {
        {OpeningOutcome::Image, K::Hold, false},
        {OpeningOutcome::Video, K::WaitVideoDone, false},
        {OpeningOutcome::Animation, K::PollAnimation, true},
    };
    for (const Case& c : cases) {
        LcgRandom random;
        ShowSequencer seq(config(ShowOrder::Sequential), {}, 0, random);
        ASSERT_EQ(seq.next().kind, K::PlayOpening);
        // Retry means the opening could not be read yet, so the next action asks to play it again.
        seq.reportOpening(OpeningOutcome::Retry); // data not readable yet
        ASSERT_EQ(seq.next().kind, K::PlayOpening);
        // The 5100 ms given here comes back as the Hold's waitMs for an image opening.
        seq.reportOpening(c.outcome, 5100);
        const ShowAction wait = seq.next();
        ASSERT_EQ(wait.kind, c.waitKind);
        if (c.waitKind == K::Hold) {
            EXPECT_EQ(wait.waitMs, 5100u);
        }
        // Not over yet: stopped, or the video event not fired, or still playing.
        if (c.animation) {
            seq.reportAnimationStopped(false);
        } else {
            seq.reportWait(WaitResult::Stopped);
        }
        // An unfinished wait leaves the show in its opening phase and repeats the same kind of
        // wait.
        EXPECT_EQ(seq.phase(), ShowPhase::Opening);
        ASSERT_EQ(seq.next().kind, c.waitKind);
        if (c.animation) {
            seq.reportAnimationStopped(true);
        } else {
            seq.reportWait(c.waitKind == K::Hold ? WaitResult::TimedOut : WaitResult::Signalled);
        }
        EXPECT_EQ(seq.next().kind, K::PostStartAudio);
        EXPECT_EQ(seq.next().kind, K::ReadItemCount);
    }
}

TEST(ShowSequencer, WithoutItemsOrCountTheShowWaits) {
    for (bool readable : {false, true}) {
        LcgRandom random;
        ShowSequencer seq(config(ShowOrder::Random), {}, 0, random);
        skipOpening(seq);
        ASSERT_EQ(seq.next().kind, K::ReadItemCount);
        // A readable count of zero leaves the sequencer in Pick and an unreadable count leaves it
        // in Idle; in both cases it only returns Nothing from then on.
        seq.reportItemCount(readable, 0);
        EXPECT_EQ(seq.state(), readable ? ShowState::Pick : ShowState::Idle);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(seq.next().kind, K::Nothing);
        }
    }
}

TEST(ShowSequencer, HoldTimeIsTheDelayPlusATenthOfASecond) {
    struct Case {
        int32_t delay;
        int32_t unit;
        uint32_t ms;
    };
    // The milliseconds are the delay times 1000, or times 60000 for unit 1, plus 100. Unit 7 gives
    // the same as unit 1, and a negative delay counts as zero. For example, 60 minutes gives
    // 3,600,000 + 100 = 3,600,100. The largest delay is capped at 0xFFFFFFFE.
    const Case cases[] = {
        {0, 0, 100},
        {5, 0, 5100},
        {1, 1, 60100},
        {60, 1, 3600100},
        {-5, 0, 100},
        {2, 7, 120100},
        {0x7FFFFFFF, 1, 0xFFFFFFFEu}, // never the infinite wait
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holdMilliseconds(c.delay, c.unit), c.ms) << c.delay << " unit " << c.unit;
    }
    // The main sequence holds an image for the General delay.
    LcgRandom random;
    ShowSequencer seq(config(ShowOrder::Sequential, 1, 1), {}, 0, random);
    // These five steps leave the image on screen, so the following next() is the hold, with delay
    // 1 and unit 1 giving 60,100 ms.
    drive(seq, images(2), 5); // opening, audio, count, pick, transition done
    const ShowAction hold = seq.next();
    EXPECT_EQ(hold.kind, K::Hold);
    EXPECT_EQ(hold.waitMs, 60100u);
}

TEST(ShowSequencer, VideoEndHoldsOnlyWithADelay) {
    for (int32_t delay : {0, 3}) {
        LcgRandom random;
        ShowSequencer seq(config(ShowOrder::Sequential, delay), {}, 0, random);
        // Four steps reach the video: the opening, the audio, the count and the ShowItem for item
        // 0.
        drive(seq, {O::Video, O::Image}, 4);
        ASSERT_EQ(seq.state(), ShowState::WaitVideo);
        // A timeout does not end a video wait; only the video's signal does.
        seq.reportWait(WaitResult::TimedOut);
        EXPECT_EQ(seq.state(), ShowState::WaitVideo);
        seq.reportWait(WaitResult::Signalled);
        EXPECT_EQ(seq.state(), delay != 0 ? ShowState::Hold : ShowState::Advance);
    }
}

TEST(ShowSequencer, PlayOnceAndLoopFlags) {
    struct Case {
        size_t count;
        int32_t delay;
        bool clicksIgnored;
        bool playOnce;
        bool loop;
    };
    // Across these rows, loop is true only with a single item and clicks not ignored. playOnce is
    // true whenever there is more than one item or a nonzero delay.
    const Case cases[] = {
        {1, 0, false, false, true}, {1, 2, false, true, true}, {1, 0, true, false, false},
        {2, 0, false, true, false}, {3, 5, true, true, false},
    };
    for (const Case& c : cases) {
        LcgRandom random;
        ShowConfig cfg = config(ShowOrder::Sequential, c.delay);
        cfg.clicksIgnored = c.clicksIgnored;
        ShowSequencer seq(cfg, {}, 0, random);
        skipOpening(seq);
        ASSERT_EQ(seq.next().kind, K::ReadItemCount);
        seq.reportItemCount(true, static_cast<int32_t>(c.count));
        const ShowAction a = seq.next();
        ASSERT_EQ(a.kind, K::ShowItem);
        EXPECT_EQ(a.playOnce, c.playOnce) << c.count << " " << c.delay << " " << c.clicksIgnored;
        EXPECT_EQ(a.loop, c.loop) << c.count << " " << c.delay << " " << c.clicksIgnored;
    }
}

TEST(ShowSequencer, InteractiveAnimationHoldsTheShow) {
    for (bool clicksIgnored : {false, true}) {
        LcgRandom random;
        ShowConfig cfg = config(ShowOrder::Sequential);
        cfg.clicksIgnored = clicksIgnored;
        ShowSequencer seq(cfg, {}, 0, random);
        drive(seq, {O::Animation, O::Image}, 4);
        ASSERT_EQ(seq.state(), ShowState::WaitAnimation);
        // With clicks ignored the animation is not polled, and even a reported stop leaves the
        // show waiting on it.
        EXPECT_EQ(seq.next().kind, clicksIgnored ? K::Nothing : K::PollAnimation);
        seq.reportAnimationStopped(false);
        EXPECT_EQ(seq.state(), ShowState::WaitAnimation);
        seq.reportAnimationStopped(true);
        EXPECT_EQ(seq.state(), clicksIgnored ? ShowState::WaitAnimation : ShowState::Advance);
    }
}

std::array<TransitionEffect, kEffectCount> effectList(std::initializer_list<int> enabled) {
    // Every entry is filled; type cycles through the transition types, and only the indices listed
    // are enabled.
    std::array<TransitionEffect, kEffectCount> list{};
    for (int i = 0; i < kEffectCount; ++i) {
        list[static_cast<size_t>(i)].type = i % kTransitionTypeCount;
        list[static_cast<size_t>(i)].blockSize = 100 + i; // tells entries apart
    }
    for (int i : enabled) {
        list[static_cast<size_t>(i)].enabled = 1;
    }
    return list;
}

// The count is left unreported; the effect list is already built at this point, so the effect
// tests need no items.
ShowSequencer& startMain(ShowSequencer& seq) {
    skipOpening(seq);
    EXPECT_EQ(seq.next().kind, K::ReadItemCount);
    return seq;
}

TEST(ShowSequencer, EffectsComeFromTheEnabledEntriesEachOncePerRound) {
    const auto list = effectList({3, 10, 11, 50});
    LcgRandom random(4);
    ShowSequencer seq(config(ShowOrder::Random), list, 0, random);
    startMain(seq);
    ASSERT_EQ(seq.activeEffects().size(), 4u);
    // Entries 3, 10, 11 and 50 carry block sizes 103, 110, 111 and 150, so the block size tells
    // which entry was drawn.
    EXPECT_EQ(seq.activeEffects()[0].blockSize, 103); // list order kept
    EXPECT_EQ(seq.activeEffects()[3].blockSize, 150);
    for (int round = 0; round < 5; ++round) {
        std::set<int32_t> seen;
        for (int i = 0; i < 4; ++i) {
            const TransitionEffect* e = seq.drawEffect();
            ASSERT_NE(e, nullptr);
            seen.insert(e->blockSize);
        }
        EXPECT_EQ(seen, (std::set<int32_t>{103, 110, 111, 150}));
    }
}

TEST(ShowSequencer, EffectsOfUnknownTypesArePassedOver) {
    auto list = effectList({3, 10, 11, 12, 50});
    // The types kEffectTypeCount, -1 and 1000 all fall outside the known range and drop out. Entry
    // 3 keeps its cycled type and entry 12 is given the fade type; these two are all that remain.
    list[10].type = kEffectTypeCount; // a type a newer tool may write
    list[11].type = -1;
    list[12].type = kFadeEffectType; // known: the crossfade
    list[50].type = 1000;
    LcgRandom random(4);
    ShowSequencer seq(config(ShowOrder::Random), list, 0, random);
    startMain(seq);
    ASSERT_EQ(seq.activeEffects().size(), 2u);
    EXPECT_EQ(seq.activeEffects()[0].blockSize, 103);
    EXPECT_EQ(seq.activeEffects()[1].blockSize, 112);
    EXPECT_EQ(seq.activeEffects()[1].type, kFadeEffectType);
}

TEST(ShowSequencer, NoEffectWhenNoneIsEnabledOrNoStillImages) {
    LcgRandom random;
    ShowSequencer none(config(ShowOrder::Random), effectList({}), 0, random);
    startMain(none);
    EXPECT_EQ(none.drawEffect(), nullptr);
    ShowConfig cfg = config(ShowOrder::Random);
    cfg.hasStillImages = false;
    // Effects are enabled here, yet with no still images none is ever drawn.
    ShowSequencer videos(cfg, effectList({1, 2}), 0, random);
    startMain(videos);
    EXPECT_EQ(videos.drawEffect(), nullptr);
}

TEST(ShowSequencer, ConfigFromTheSettingsBlocks) {
    // The third display field is the order, as the last test also shows: 0 gives Random and 1
    // gives Sequential. The third argument sets hasStillImages.
    const ShowConfig random = showConfig({5, 1, 0, 0}, {3, 1}, true);
    EXPECT_EQ(random.order, ShowOrder::Random);
    EXPECT_EQ(random.delay, 5);
    EXPECT_EQ(random.delayUnit, 1);
    EXPECT_TRUE(random.clicksIgnored);
    EXPECT_TRUE(random.hasStillImages);
    const ShowConfig sequential = showConfig({0, 0, 1, 1}, {0, 0}, false);
    EXPECT_EQ(sequential.order, ShowOrder::Sequential);
    EXPECT_FALSE(sequential.clicksIgnored);
    EXPECT_FALSE(sequential.hasStillImages);
}

// The General and Background Audio "Order" follow one rule: the store's items,
// the pictures of a folder show and the audio tracks go in sequence for every
// stored value but Random, a value the Options page never stores included.
TEST(ShowOrder, ItemsFolderPicturesAndTracksReadTheStoredOrderAlike) {
    const struct {
        int32_t stored;
        bool sequential;
    } cases[] = {{kOrderRandom, false}, {kOrderSequential, true}, {2, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored order " << c.stored);
        EXPECT_EQ(isSequentialOrder(c.stored), c.sequential);
        // The same stored value is fed to the item, folder and audio readers, so all three must
        // agree with isSequentialOrder.
        const DisplaySettings display{0, 0, c.stored, 0};
        EXPECT_EQ(showConfig(display, {}, true).order == ShowOrder::Sequential, c.sequential);
        EXPECT_EQ(folderOrder(display) == FolderSequence::Order::Sequential, c.sequential);
        const AudioSettings audio{0, 0, c.stored};
        EXPECT_EQ(audioConfig(audio).order == ShowOrder::Sequential, c.sequential);
    }
}

} // namespace
