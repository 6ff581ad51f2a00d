#include "engine/show/pane_candidates.h"

#include "engine/show/folder_sequence.h"

#include <gtest/gtest.h>

#include <set>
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
int32_t primaryItem(ShowSequencer& seq, const PaneDealer& dealer) {
    int32_t skips = 0;
    for (int i = 0; i < 1000; ++i) {
        const ShowAction a = seq.next();
        if (a.kind == ShowActionKind::ShowItem) {
            if (!primaryMayTake(dealer, a.index, skips, seq.itemCount())) {
                ++skips;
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
        PaneDealer dealer(c.panes, kHold);
        std::vector<int32_t> onScreen(c.panes, -1);
        std::vector<int> changes(c.panes, 0);
        uint64_t primaryDue = 0;
        for (uint64_t now = 0; now < 200 * kHold; now += 50) {
            if (now >= primaryDue) {
                const int32_t item = primaryItem(seq, dealer);
                ASSERT_GE(item, 0);
                dealer.reserve(0, item);
                dealer.shown(0, item);
                dealer.start(now);
                changes[0] += item != onScreen[0];
                onScreen[0] = item;
                primaryDue = now + kHold;
            }
            for (size_t p = 1; p < c.panes; ++p)
                if (dealer.arriving(p))
                    dealer.arrived(p, now);
            if (const size_t p = dealer.dueToPost(now)) {
                const int32_t item = dealer.occupancy().item(p); // before: the old one
                dealer.posted(p);
                changes[p] += dealer.occupancy().item(p) != item;
                onScreen[p] = dealer.occupancy().item(p);
            }
            if (const size_t p = dealer.paneToPrepare()) {
                PaneCandidates candidates(seq, dealer, p);
                int32_t index = candidates.next();
                while (index >= 0 && c.videos.count(index) != 0)
                    index = candidates.next();
                if (index >= 0)
                    dealer.prepared(p, index);
                else
                    dealer.nothingFor(p, now);
            }
            std::set<int32_t> distinct;
            for (int32_t item : onScreen)
                if (item >= 0)
                    ASSERT_TRUE(distinct.insert(item).second) << "item " << item << " at " << now;
        }
        // Every pane holds one item on screen and one coming: with fewer than
        // two items per pane some panes may keep theirs for longer.
        if (c.items - static_cast<int32_t>(c.videos.size()) >= 2 * static_cast<int32_t>(c.panes))
            for (size_t p = 0; p < c.panes; ++p)
                EXPECT_GE(changes[p], 190) << "pane " << p; // of 200 holds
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
    PaneCandidates candidates(seq, dealer, 1);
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
        PaneDealer dealer(c.panes, kHold);
        std::vector<int32_t> onScreen(c.panes, -1);
        std::vector<int> changes(c.panes, 0);
        int32_t primaryDrawn = -1;
        uint64_t primaryDue = 0;
        for (uint64_t now = 0; now < 200 * kHold; now += 50) {
            if (now >= primaryDue) {
                int32_t item = -1;
                for (int32_t skips = 0; item < 0 && skips < 1000;) {
                    const auto drawn = static_cast<int32_t>(sequence.next(found));
                    ASSERT_GE(drawn, 0);
                    draws.push_back(primaryDrawn = drawn);
                    if (primaryMayTake(dealer, drawn, skips, count))
                        item = drawn;
                    else
                        ++skips;
                }
                ASSERT_GE(item, 0);
                dealer.reserve(0, item);
                dealer.shown(0, item);
                dealer.start(now);
                changes[0] += item != onScreen[0];
                onScreen[0] = item;
                primaryDue = now + kHold;
            }
            for (size_t p = 1; p < c.panes; ++p)
                if (dealer.arriving(p))
                    dealer.arrived(p, now);
            if (const size_t p = dealer.dueToPost(now)) {
                const int32_t item = dealer.occupancy().item(p);
                dealer.posted(p);
                changes[p] += dealer.occupancy().item(p) != item;
                onScreen[p] = dealer.occupancy().item(p);
            }
            if (const size_t p = dealer.paneToPrepare()) {
                PaneCandidates candidates(
                    [&] {
                        const auto dealt = static_cast<int32_t>(sequence.deal(found));
                        draws.push_back(dealt);
                        return dealt;
                    },
                    count, dealer, p);
                const int32_t index = candidates.next();
                if (index >= 0)
                    dealer.prepared(p, index);
                else
                    dealer.nothingFor(p, now);
            }
            std::set<int32_t> distinct;
            for (int32_t item : onScreen)
                if (item >= 0)
                    ASSERT_TRUE(distinct.insert(item).second)
                        << "picture " << item << " at " << now;
        }
        if (c.pictures >= 2 * c.panes)
            for (size_t p = 0; p < c.panes; ++p)
                EXPECT_GE(changes[p], 190) << "pane " << p; // of 200 holds
        ASSERT_GE(draws.size(), 4 * c.pictures);
        for (size_t k = 0; k + 1 < draws.size(); ++k)
            if (c.order == FolderSequence::Order::Sequential)
                ASSERT_EQ(draws[k + 1], (draws[k] + 1) % count) << "draw " << k;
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

} // namespace
