#include "engine/show/pane_candidates.h"

#include "engine/show/folder_sequence.h"
#include "engine/show/sequencing.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "tests/native/show/test_random.h"

namespace {

ShowConfig config(ShowOrder order) {
    ShowConfig c;
    c.order = order;
    c.delay = 2;
    c.hasStillImages = true;
    return c;
}

// Brings the sequencer to its first pick, the item count known.
void toMainSequence(ShowSequencer& seq, int32_t items) {
    for (int i = 0; i < 8 && seq.itemCount() == 0; ++i) {
        const ShowAction a = seq.next();
        if (a.kind == ShowActionKind::PlayOpening)
            seq.reportOpening(OpeningOutcome::Absent);
        else if (a.kind == ShowActionKind::ReadItemCount)
            seq.reportItemCount(true, items);
    }
}

// The next item the primary's pane takes, as the worker takes it: an item
// another pane shows or is about to show is passed over.
int32_t primaryItem(ShowSequencer& seq, PaneDealing& dealing) {
    for (int i = 0; i < 1000; ++i) {
        const ShowAction a = seq.next();
        if (a.kind == ShowActionKind::ShowItem) {
            if (!dealing.primaryTakes(a.index, seq.itemCount())) {
                seq.reportItem(ItemOutcome::Skipped);
                continue;
            }
            seq.reportItem(ItemOutcome::Image);
            seq.reportWait(WaitResult::Signalled); // the transition
            seq.reportWait(WaitResult::TimedOut);  // the hold
            return a.index;
        }
    }
    return -1;
}

// The other panes on a clock of 50 ms steps: every picture posted arrives at
// once (by the next step), and the items in `unusable` (videos) are passed
// over.
class SimulatedPanes : public SidePaneHands {
public:
    SimulatedPanes(std::function<int32_t()> deal, int32_t itemCount,
                   std::set<int32_t> unusable = {})
        : deal_(std::move(deal)), itemCount_(itemCount), unusable_(std::move(unusable)) {}
    uint64_t clock = 0;

    uint64_t now() override { return clock; }
    uint64_t takeArrived(size_t) override { return clock; }
    void post(size_t) override {}
    int32_t dealItem() override { return deal_(); }
    int32_t itemCount() override { return itemCount_; }
    SidePicture prepare(size_t, int32_t item) override {
        return unusable_.count(item) != 0 ? SidePicture::Unusable : SidePicture::Ready;
    }

private:
    std::function<int32_t()> deal_;
    int32_t itemCount_;
    std::set<int32_t> unusable_;
};

// After a round of serving: counts the panes whose item changed.
void noteChanges(const PaneDealer& dealer, std::vector<int32_t>& onScreen,
                 std::vector<int>& changes) {
    for (size_t p = 1; p < onScreen.size(); ++p) {
        if (dealer.occupancy().item(p) != onScreen[p]) {
            ++changes[p];
            onScreen[p] = dealer.occupancy().item(p);
        }
    }
}

// A show over several panes on a clock of 50 ms steps, as the worker runs
// it (pictures arrive at once): never one item on two panes at once, and
// with at least two pictures per pane, every pane changes at (almost) every
// hold.
TEST(PaneCandidates, AShowOverSeveralPanesNeverShowsAnItemTwice) {
    struct Case {
        ShowOrder order;
        size_t panes;
        int32_t items;
        std::set<int32_t> videos; // passed over by the other panes
    };
    const Case cases[] = {
        {ShowOrder::Random, 2, 6, {}},     {ShowOrder::Random, 3, 6, {}},
        {ShowOrder::Random, 4, 9, {2, 5}}, {ShowOrder::Random, 3, 4, {}},
        {ShowOrder::Sequential, 2, 5, {}}, {ShowOrder::Sequential, 3, 7, {1}},
        {ShowOrder::Sequential, 4, 5, {}},
    };
    constexpr uint32_t kHold = 2100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "panes " << c.panes << " items " << c.items
                                          << " order " << static_cast<int>(c.order));
        LcgRandom random(7);
        ShowSequencer seq(config(c.order), {}, 0, random);
        toMainSequence(seq, c.items);
        PaneDealing dealing(kHold);
        DealingFacts facts;
        facts.mainSequence = true;
        facts.itemCount = seq.itemCount();
        facts.paneCount = c.panes;
        dealing.decide(facts);
        ASSERT_NE(dealing.dealer(), nullptr);
        const PaneDealer& dealer = *dealing.dealer();
        ASSERT_EQ(dealer.paneCount(), c.panes);
        SimulatedPanes panes([&seq] { return seq.dealItem(); }, seq.itemCount(), c.videos);
        std::vector<int32_t> onScreen(c.panes, -1);
        std::vector<int> changes(c.panes, 0);
        uint64_t primaryDue = 0;
        for (uint64_t now = 0; now < 200 * kHold; now += 50) {
            if (now >= primaryDue) {
                const int32_t item = primaryItem(seq, dealing);
                ASSERT_GE(item, 0);
                dealing.primaryReserves(item);
                dealing.primaryShows(item, now);
                changes[0] += item != onScreen[0];
                onScreen[0] = item;
                primaryDue = now + kHold;
            }
            panes.clock = now;
            dealing.serve(panes);
            noteChanges(dealer, onScreen, changes);
            std::set<int32_t> distinct;
            for (int32_t item : onScreen) {
                if (item >= 0) {
                    ASSERT_TRUE(distinct.insert(item).second) << "item " << item << " at " << now;
                }
            }
        }
        // Every pane holds one item on screen and one coming: with fewer than
        // two items per pane some panes may keep theirs for longer.
        if (c.items - static_cast<int32_t>(c.videos.size()) >= 2 * static_cast<int32_t>(c.panes)) {
            for (size_t p = 0; p < c.panes; ++p) {
                EXPECT_GE(changes[p], 190) << "pane " << p; // of 200 holds
            }
        }
        for (int32_t video : c.videos)
            for (size_t p = 1; p < c.panes; ++p)
                EXPECT_NE(onScreen[p], video);
    }
}

TEST(PaneCandidates, ThePanesOwnPictureComesLast) {
    LcgRandom random(3);
    ShowSequencer seq(config(ShowOrder::Sequential), {}, 0, random);
    toMainSequence(seq, 3);
    PaneDealer dealer(2, 1000);
    dealer.start(0);
    dealer.shown(0, 0);
    dealer.prepared(1, 1);
    dealer.posted(1); // pane 1 shows 1, pane 0 shows 0
    PaneCandidates candidates([&seq] { return seq.dealItem(); }, seq.itemCount(), dealer, 1);
    EXPECT_EQ(candidates.next(), 2);
    // 0 is on the other pane; 1 is the pane's own, kept for last.
    EXPECT_EQ(candidates.next(), 2);
    EXPECT_EQ(candidates.next(), 1);
    EXPECT_EQ(candidates.next(), -1);
}

// A folder show over several panes, as the worker runs it: the primary takes
// the folder order's next picture unless another pane shows it or is about
// to; the other panes are dealt pictures of the same order. Never a picture
// on two panes at once; random order draws every round without repeats
// across the panes; sequential order is dealt in turn; the position to save
// is the primary's.
TEST(FolderDealing, FoundPicturesAreDealtToThePanesNeverTwiceAtOnce) {
    struct Case {
        FolderSequence::Order order;
        size_t panes;
        size_t pictures;
    };
    const Case cases[] = {
        {FolderSequence::Order::Random, 2, 6},     {FolderSequence::Order::Random, 3, 7},
        {FolderSequence::Order::Random, 4, 9},     {FolderSequence::Order::Random, 3, 4},
        {FolderSequence::Order::Sequential, 2, 5}, {FolderSequence::Order::Sequential, 3, 8},
    };
    constexpr uint32_t kHold = 2100;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "panes " << c.panes << " pictures " << c.pictures
                                          << " order " << static_cast<int>(c.order));
        FoundPictures found;
        const uint32_t root = found.addFolder(FoundPictures::kNoFolder, u"C:\\Pics");
        for (size_t i = 0; i < c.pictures; ++i)
            ASSERT_TRUE(found.addPicture(root, u"p" + std::u16string(1, u'a' + i) + u".jpg"));
        found.finish();
        LcgRandom random(11);
        FolderSequence sequence(c.order, random);
        std::vector<int32_t> draws; // every picture the order gave, to any pane
        const auto count = static_cast<int32_t>(c.pictures);
        PaneDealing dealing(kHold);
        DealingFacts facts;
        facts.mainSequence = true;
        facts.itemCount = 1; // "the next picture"
        facts.paneCount = c.panes;
        facts.source = FolderShowSource::Folders;
        facts.found = c.pictures;
        facts.walkEnded = true;
        dealing.decide(facts);
        ASSERT_NE(dealing.dealer(), nullptr);
        const PaneDealer& dealer = *dealing.dealer();
        ASSERT_EQ(dealer.paneCount(), c.panes);
        SimulatedPanes panes(
            [&] {
                const auto dealt = static_cast<int32_t>(sequence.deal(found));
                draws.push_back(dealt);
                return dealt;
            },
            count);
        std::vector<int32_t> onScreen(c.panes, -1);
        std::vector<int> changes(c.panes, 0);
        int32_t primaryDrawn = -1;
        uint64_t primaryDue = 0;
        for (uint64_t now = 0; now < 200 * kHold; now += 50) {
            if (now >= primaryDue) {
                int32_t item = -1;
                for (int tries = 0; item < 0 && tries < 1000; ++tries) {
                    const auto drawn = static_cast<int32_t>(sequence.next(found));
                    ASSERT_GE(drawn, 0);
                    draws.push_back(primaryDrawn = drawn);
                    if (dealing.primaryTakes(drawn, count))
                        item = drawn;
                }
                ASSERT_GE(item, 0);
                dealing.primaryReserves(item);
                dealing.primaryShows(item, now);
                changes[0] += item != onScreen[0];
                onScreen[0] = item;
                primaryDue = now + kHold;
            }
            panes.clock = now;
            dealing.serve(panes);
            noteChanges(dealer, onScreen, changes);
            std::set<int32_t> distinct;
            for (int32_t item : onScreen) {
                if (item >= 0) {
                    ASSERT_TRUE(distinct.insert(item).second)
                        << "picture " << item << " at " << now;
                }
            }
        }
        if (c.pictures >= 2 * c.panes) {
            for (size_t p = 0; p < c.panes; ++p) {
                EXPECT_GE(changes[p], 190) << "pane " << p; // of 200 holds
            }
        }
        ASSERT_GE(draws.size(), 4 * c.pictures);
        for (size_t k = 0; k + 1 < draws.size(); ++k) {
            if (c.order == FolderSequence::Order::Sequential) {
                ASSERT_EQ(draws[k + 1], (draws[k] + 1) % count) << "draw " << k;
            }
        }
        if (c.order == FolderSequence::Order::Random)
            for (size_t start = 0; start + c.pictures <= draws.size(); start += c.pictures) {
                const std::set<int32_t> round(draws.begin() + static_cast<ptrdiff_t>(start),
                                              draws.begin() +
                                                  static_cast<ptrdiff_t>(start + c.pictures));
                ASSERT_EQ(round.size(), c.pictures) << "round from draw " << start;
            }
        const FolderPosition position = sequence.position(found);
        EXPECT_EQ(position.relative, found.relativePath(static_cast<size_t>(primaryDrawn)));
    }
}

// Dealing starts once it can be told over how many panes: in the main
// sequence with items to show; a folder show once its walk has found a
// picture for every pane or has ended; never for the notice. Fewer items than
// panes leave the last panes black, and one pane deals nothing.
TEST(PaneDealing, DealingStartsOnceThePanesCanBeCounted) {
    struct Case {
        const char* name;
        bool mainSequence;
        int32_t items;
        size_t panes;
        FolderShowSource source;
        size_t found;
        bool walkEnded;
        bool decided;
        size_t dealtPanes; // 0: nothing dealt
    };
    using S = FolderShowSource;
    const Case cases[] = {
        {"the opening item", false, 5, 3, S::StoreItems, 0, false, false, 0},
        {"no items", true, 0, 3, S::StoreItems, 0, false, false, 0},
        {"store", true, 5, 3, S::StoreItems, 0, false, true, 3},
        {"fewer items than panes", true, 2, 3, S::StoreItems, 0, false, true, 2},
        {"one item", true, 1, 3, S::StoreItems, 0, false, true, 0},
        {"one pane", true, 5, 1, S::StoreItems, 0, false, true, 0},
        {"the notice", true, 1, 3, S::Notice, 0, true, false, 0},
        {"walking, too few found", true, 1, 3, S::Folders, 2, false, false, 0},
        {"walking, one for each", true, 1, 3, S::Folders, 3, false, true, 3},
        {"walk ended, two found", true, 1, 3, S::Folders, 2, true, true, 2},
        {"walk ended, one found", true, 1, 3, S::Folders, 1, true, true, 0},
        {"walk ended, none found", true, 1, 3, S::Folders, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneDealing dealing(1000);
        DealingFacts facts;
        facts.mainSequence = c.mainSequence;
        facts.itemCount = c.items;
        facts.paneCount = c.panes;
        facts.source = c.source;
        facts.found = c.found;
        facts.walkEnded = c.walkEnded;
        dealing.decide(facts);
        EXPECT_EQ(dealing.decided(), c.decided);
        EXPECT_EQ(dealing.dealer() != nullptr ? dealing.dealer()->paneCount() : 0, c.dealtPanes);
        // Once decided, it stays so until the show begins again.
        facts.found = 16;
        facts.walkEnded = true;
        dealing.decide(facts);
        if (c.decided) {
            EXPECT_EQ(dealing.dealer() != nullptr ? dealing.dealer()->paneCount() : 0,
                      c.dealtPanes);
        }
        dealing.reset();
        EXPECT_FALSE(dealing.decided());
        EXPECT_EQ(dealing.dealer(), nullptr);
    }
}

// A wait lasts until the next pane is due, and while a picture arrives on
// another pane the arrival is looked for every 50 ms.
TEST(PaneDealing, AWaitEndsWhenTheOtherPanesNeedServing) {
    PaneDealing dealing(1000);
    EXPECT_EQ(dealing.waitBefore(0, 5000), 5000u); // nothing dealt
    DealingFacts facts;
    facts.mainSequence = true;
    facts.itemCount = 4;
    facts.paneCount = 2;
    dealing.decide(facts);
    ASSERT_NE(dealing.dealer(), nullptr);
    EXPECT_EQ(dealing.waitBefore(0, 5000), 5000u); // not started
    dealing.primaryReserves(0);
    dealing.primaryShows(0, 100);
    EXPECT_EQ(dealing.waitBefore(100, 5000), 0u); // pane 1 is due at once
    SimulatedPanes panes([] { return 1; }, 4);
    panes.clock = 100;
    dealing.serve(panes); // prepares 1 for pane 1
    dealing.serve(panes); // posts it: it arrives
    EXPECT_TRUE(dealing.dealer()->arriving(1));
    EXPECT_EQ(dealing.waitBefore(100, 5000), 50u);
    panes.clock = 150;
    dealing.serve(panes); // it has arrived: due one hold and half a hold's stagger later
    EXPECT_EQ(dealing.waitBefore(150, 5000), 1500u);
    EXPECT_EQ(dealing.waitBefore(150, 700), 700u);
}

} // namespace
