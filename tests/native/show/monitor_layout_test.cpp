#include "engine/show/monitor_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using R = ScreenRect;
using M = MonitorMode;

struct LayoutCase {
    const char* name;
    std::vector<R> monitors;
    size_t primary;
    M mode;
    R window;
    std::vector<ShowPane> panes;
    std::vector<R> black;
};

TEST(MonitorLayout, TableOfLayouts) {
    const LayoutCase cases[] = {
        {"one monitor",
         {{0, 0, 1024, 768}},
         0,
         M::Each,
         {0, 0, 1024, 768},
         {{{0, 0, 1024, 768}, 0}},
         {}},
        {"two side by side, each",
         {{0, 0, 1280, 720}, {1280, 0, 2304, 768}},
         0,
         M::Each,
         {0, 0, 2304, 768},
         {{{0, 0, 1280, 720}, 0}, {{1280, 0, 2304, 768}, 1}},
         {}},
        // A second monitor left of the primary has negative coordinates; the
        // window starts there, and the primary's pane is shifted right.
        {"left of the primary, each",
         {{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}},
         0,
         M::Each,
         {-1280, 0, 1920, 1080},
         {{{1280, 0, 3200, 1080}, 0}, {{0, 0, 1280, 1024}, 1}},
         {}},
        // Above the primary, portrait, with a gap.
        {"portrait above with a gap, same",
         {{0, 0, 1280, 720}, {100, -1124, 868, -100}},
         0,
         M::Same,
         {0, -1124, 1280, 720},
         {{{0, 1124, 1280, 1844}, 0}, {{100, 0, 868, 1024}, 1}},
         {}},
        {"span over different sizes",
         {{0, 0, 1280, 720}, {1280, 0, 2048, 1024}},
         0,
         M::Span,
         {0, 0, 2048, 1024},
         {{{0, 0, 2048, 1024}, -1}},
         {}},
        {"primary only, primary listed second",
         {{-1024, -100, 0, 668}, {0, 0, 1280, 720}, {1280, 0, 2560, 720}},
         1,
         M::PrimaryOnly,
         {-1024, -100, 2560, 720},
         {{{1024, 100, 2304, 820}, 1}},
         {{0, 0, 1024, 768}, {2304, 100, 3584, 820}}},
        // Three monitors, listed out of order: the primary first, then left to right.
        {"three out of order",
         {{1280, 0, 2048, 1024}, {0, 0, 1280, 720}, {-800, 0, 0, 600}},
         1,
         M::Each,
         {-800, 0, 2048, 1024},
         {{{800, 0, 2080, 720}, 1}, {{0, 0, 800, 600}, 2}, {{2080, 0, 2848, 1024}, 0}},
         {}},
        // An index out of range: the monitor holding (0, 0) is the primary;
        // empty rectangles are passed over.
        {"primary unknown, an empty monitor",
         {{-640, 0, 0, 480}, {5, 5, 5, 5}, {0, 0, 800, 600}},
         9,
         M::PrimaryOnly,
         {-640, 0, 800, 600},
         {{{640, 0, 1440, 600}, 2}},
         {{0, 0, 640, 480}}},
        {"no monitors", {}, 0, M::Each, {}, {}, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MonitorLayout layout = layoutMonitors(c.monitors, c.primary, c.mode);
        EXPECT_EQ(layout.window, c.window);
        EXPECT_EQ(layout.panes, c.panes);
        EXPECT_EQ(layout.black, c.black);
    }
}

// Captions and notices go on the primary monitor's part of the first pane:
// across monitors of different heights the pane's bottom middle can lie in
// a gap no monitor shows.
TEST(MonitorLayout, CaptionsStayOnThePrimaryMonitor) {
    const struct {
        const char* name;
        std::vector<R> monitors;
        M mode;
        R area;
    } cases[] = {
        {"across, primary lower than the other",
         {{0, 0, 1280, 720}, {1280, 0, 2304, 768}},
         M::Span,
         {0, 0, 1280, 720}},
        {"across, primary right of a taller one",
         {{0, 0, 1920, 1080}, {-1280, -200, 0, 1024}},
         M::Span,
         {1280, 200, 3200, 1280}},
        {"across, one monitor", {{0, 0, 1024, 768}}, M::Span, {0, 0, 1024, 768}},
        {"each", {{0, 0, 1280, 720}, {-1280, 0, 0, 1024}}, M::Each, {0, 0, 1280, 720}},
        {"same", {{0, 0, 1280, 720}, {1280, 0, 2304, 768}}, M::Same, {0, 0, 1280, 720}},
        {"primary only",
         {{0, 0, 1280, 720}, {-1280, 0, 0, 1024}},
         M::PrimaryOnly,
         {0, 0, 1280, 720}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layoutMonitors(c.monitors, 0, c.mode).captionArea, c.area);
    }
}

TEST(MonitorLayout, EveryMonitorIsCoveredByThePanesOrLeftBlack) {
    const std::vector<R> monitors = {
        {0, 0, 1920, 1080}, {-1080, -400, 0, 1520}, {1920, 200, 3200, 920}};
    for (int32_t v = 0; v < kMonitorModeCount; ++v) {
        SCOPED_TRACE(v);
        const MonitorLayout layout = layoutMonitors(monitors, 0, monitorModeFromValue(v));
        for (const R& m : monitors) {
            const R inWindow = {m.left - layout.window.left, m.top - layout.window.top,
                                m.right - layout.window.left, m.bottom - layout.window.top};
            EXPECT_GE(inWindow.left, 0);
            EXPECT_GE(inWindow.top, 0);
            EXPECT_LE(inWindow.right, layout.window.width());
            EXPECT_LE(inWindow.bottom, layout.window.height());
            bool covered = false;
            for (const ShowPane& p : layout.panes) {
                covered |= p.rect.left <= inWindow.left && p.rect.top <= inWindow.top &&
                           p.rect.right >= inWindow.right && p.rect.bottom >= inWindow.bottom;
            }
            for (const R& b : layout.black) {
                covered |= b == inWindow;
            }
            EXPECT_TRUE(covered);
        }
    }
}

TEST(MonitorLayout, MorePanesThanTheLimitLeaveTheRestBlack) {
    std::vector<R> monitors;
    for (int32_t i = 0; i < 20; ++i) {
        monitors.push_back({i * 100, 0, i * 100 + 100, 100});
    }
    const MonitorLayout layout = layoutMonitors(monitors, 0, M::Each);
    EXPECT_EQ(layout.panes.size(), kMaxShowPanes);
    EXPECT_EQ(layout.black.size(), 20 - kMaxShowPanes);
}

TEST(MonitorMode, StoredValues) {
    EXPECT_EQ(monitorModeFromValue(0), M::Each);
    EXPECT_EQ(monitorModeFromValue(1), M::Span);
    EXPECT_EQ(monitorModeFromValue(2), M::Same);
    EXPECT_EQ(monitorModeFromValue(3), M::PrimaryOnly);
    EXPECT_EQ(monitorModeFromValue(4), M::Each);
    EXPECT_EQ(monitorModeFromValue(-1), M::Each);
}

TEST(PaneDealing, ActivePanes) {
    EXPECT_EQ(activePaneCount(0, 5), 0u);
    EXPECT_EQ(activePaneCount(3, 0), 1u);
    EXPECT_EQ(activePaneCount(3, 2), 2u);
    EXPECT_EQ(activePaneCount(3, 9), 3u);
}

// Every monitor gets its first picture as soon as it is prepared; only the
// later changes are staggered (a 60 s hold must not leave a monitor black).
TEST(PaneDealing, EveryPaneStartsAtOnceAndTheLaterChangesAreStaggered) {
    // Three panes, a 6 s hold, the first item on screen at 1 s.
    PaneDealer dealer(3, 6000);
    dealer.start(1000);
    EXPECT_EQ(dealer.dueAt(1), 1000u);
    EXPECT_EQ(dealer.dueAt(2), 1000u);
    EXPECT_EQ(dealer.nextDueAt(), 1000u);
    // Both side panes are prepared and posted at once, one after the other;
    // each change arrives 50 ms after it was due.
    std::vector<size_t> served;
    std::vector<uint64_t> postedAt;
    uint64_t now = 1000;
    for (int i = 0; i < 6; ++i) {
        const size_t p = dealer.paneToPrepare();
        ASSERT_NE(p, 0u);
        now = std::max(now, dealer.dueAt(p));
        dealer.prepared(p, 10 + i);
        ASSERT_EQ(dealer.dueToPost(now), p);
        dealer.posted(p);
        served.push_back(p);
        postedAt.push_back(now);
        dealer.arrived(p, now + 50);
    }
    EXPECT_EQ(served, (std::vector<size_t>{1, 2, 1, 2, 1, 2}));
    // First pictures at once; then pane p one hold and p/3 of a hold later,
    // and one hold (plus the arrival) after each change from then on.
    EXPECT_EQ(postedAt, (std::vector<uint64_t>{1000, 1000, 9050, 11050, 15100, 17100}));
}

TEST(PaneDealing, NoItemOnTwoPanesAtOnce) {
    PaneOccupancy panes(3);
    EXPECT_TRUE(panes.mayShow(4, 0));
    panes.shown(0, 4);
    EXPECT_TRUE(panes.mayShow(4, 0)); // the same pane may show it again
    EXPECT_FALSE(panes.mayShow(4, 1));
    EXPECT_FALSE(panes.mayShow(4, 2));
    panes.shown(1, 7);
    panes.shown(0, 5);
    EXPECT_TRUE(panes.mayShow(4, 2));
    EXPECT_FALSE(panes.mayShow(7, 2));
    panes.shown(1, 8);
    EXPECT_TRUE(panes.mayShow(7, 2));
    EXPECT_EQ(panes.item(0), 5);
    EXPECT_EQ(panes.item(1), 8);
}

TEST(PaneDealing, AnItemComingOnOnePaneIsKeptOffTheOthers) {
    PaneOccupancy panes(2);
    panes.shown(0, 3);
    panes.reserve(0, 4); // prepared for the first pane, not on screen yet
    EXPECT_FALSE(panes.mayShow(3, 1));
    EXPECT_FALSE(panes.mayShow(4, 1));
    EXPECT_TRUE(panes.mayShow(4, 0));
    panes.shown(0, 4); // it arrived; 3 has left the screen
    EXPECT_TRUE(panes.mayShow(3, 1));
    EXPECT_FALSE(panes.mayShow(4, 1));
}

TEST(PaneDealing, SidePanesArePreparedOneAtATimeAndPostedWhenDue) {
    // Three panes (the first keeps the show's own pace), a 6 s hold.
    PaneDealer dealer(3, 6000);
    EXPECT_EQ(dealer.paneToPrepare(), 0u); // nothing before the first item
    dealer.start(1000);
    dealer.shown(0, 5);
    EXPECT_EQ(dealer.paneToPrepare(), 1u);
    EXPECT_FALSE(dealer.mayShow(5, 1));
    dealer.prepared(1, 7);
    EXPECT_EQ(dealer.paneToPrepare(), 0u); // one prepared picture at a time
    EXPECT_FALSE(dealer.mayShow(7, 0));    // coming on pane 1
    EXPECT_FALSE(dealer.mayShow(7, 2));
    EXPECT_EQ(dealer.nextDueAt(), 1000u);
    EXPECT_EQ(dealer.dueToPost(999), 0u);
    EXPECT_EQ(dealer.dueToPost(1000), 1u);
    dealer.posted(1);
    EXPECT_TRUE(dealer.arriving(1));
    EXPECT_EQ(dealer.occupancy().item(1), 7);
    EXPECT_EQ(dealer.paneToPrepare(), 2u);
    dealer.prepared(2, 8);
    dealer.posted(2);
    EXPECT_EQ(dealer.paneToPrepare(), 0u); // both pictures still arriving
    EXPECT_EQ(dealer.nextDueAt(), PaneDealer::kNever);
    // The hold counts from the end of the transition; the first one is
    // longer by the pane's share of the stagger (1/3 of a hold).
    dealer.arrived(1, 1400);
    EXPECT_FALSE(dealer.arriving(1));
    EXPECT_EQ(dealer.dueAt(1), 9400u);
    EXPECT_EQ(dealer.paneToPrepare(), 1u);
    // Nothing to show (only videos, or every item elsewhere): asked again a
    // hold later, not at once.
    dealer.nothingFor(1, 4000);
    EXPECT_EQ(dealer.dueAt(1), 10000u);
    EXPECT_EQ(dealer.nextDueAt(), 10000u);
    // A second start changes nothing.
    dealer.start(50000);
    EXPECT_EQ(dealer.dueAt(1), 10000u);
}

TEST(PaneDealing, NoSidePanesNothingToDeal) {
    PaneDealer dealer(1, 6000);
    dealer.start(0);
    EXPECT_FALSE(dealer.started());
    EXPECT_EQ(dealer.paneToPrepare(), 0u);
    EXPECT_EQ(dealer.nextDueAt(), PaneDealer::kNever);
}

} // namespace
