// The tray menu's plan and the meaning of its identifiers.
#include "control/tray_menu.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool has(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Lists "Photos" twice, so a test can see that every entry carrying the default's description is
// checked, not just the first.
TrayMenuState withDefault(const char* description) {
    TrayMenuState s;
    s.defaultPresent = true;
    s.defaultDescription = description;
    s.descriptions = {"Alpha", "Photos", "Zebra", "Photos"};
    return s;
}

TEST(TrayMenuPlan, WithADefaultTheLaunchItemNamesItAndTheStateDecidesTheSwitches) {
    TrayMenuState s = withDefault("Photos");
    s.screenSaverActive = true;
    TrayMenuPlan p = planTrayMenu(s);
    EXPECT_EQ(p.launchText, "&Launch \"Photos\" screen saver");
    EXPECT_TRUE(p.launchIsDefault);
    // An active saver grays Enable and an inactive one grays Disable. Neither case checks
    // anything.
    EXPECT_EQ(p.grayed, std::vector<int>{ID_ENABLE});
    EXPECT_TRUE(p.checked.empty());

    s.screenSaverActive = false;
    EXPECT_EQ(planTrayMenu(s).grayed, std::vector<int>{ID_DISABLE});
}

TEST(TrayMenuPlan, ChecksTheStartupOptionAndTheRunningTimedDisable) {
    struct Case {
        bool randomAtStart;
        int timedDisable;
        std::vector<int> checked;
    };
    // `timedDisable` holds the running timed disable's mark: 30 for minutes, 1, 2 or 4 for hours,
    // and 0 for none. A mark of 3 matches no item and checks nothing.
    const Case cases[] = {
        {false, 0, {}},
        {true, 0, {ID_RANDOM_AT_STARTUP}},
        {false, 30, {ID_DISABLE_30_MINUTES}},
        {false, 1, {ID_DISABLE_1_HOUR}},
        {true, 2, {ID_RANDOM_AT_STARTUP, ID_DISABLE_2_HOURS}},
        {false, 4, {ID_DISABLE_4_HOURS}},
        {false, 3, {}},
    };
    for (const Case& c : cases) {
        TrayMenuState s = withDefault("Alpha");
        s.randomPickAtStart = c.randomAtStart;
        s.timedDisable = c.timedDisable;
        EXPECT_EQ(planTrayMenu(s).checked, c.checked) << c.timedDisable;
    }
}

TEST(TrayMenuPlan, WithoutADefaultTheItemsThatNeedOneAreGrayAndNothingIsChecked) {
    TrayMenuState s;
    s.randomPickAtStart = true;
    s.timedDisable = 1;
    s.descriptions = {"Alpha"};
    TrayMenuPlan p = planTrayMenu(s);
    // Without a default, the launch item, both switches and all four timed disables are grayed,
    // exactly these seven.
    for (int id : {ID_LAUNCH_DEFAULT, ID_ENABLE, ID_DISABLE, ID_DISABLE_30_MINUTES,
                   ID_DISABLE_1_HOUR, ID_DISABLE_2_HOURS, ID_DISABLE_4_HOURS})
        EXPECT_TRUE(has(p.grayed, id)) << id;
    EXPECT_EQ(p.grayed.size(), 7u);
    // A set startup option and a running timed disable are not checked without a default.
    EXPECT_TRUE(p.checked.empty());
    EXPECT_TRUE(p.launchText.empty());
    EXPECT_FALSE(p.launchIsDefault);
    ASSERT_EQ(p.entries.size(), 1u);
    EXPECT_FALSE(p.entries[0].checked);
}

TEST(TrayMenuPlan, ListsEveryEntryAndChecksAllThatCarryTheDefaultsDescription) {
    TrayMenuPlan p = planTrayMenu(withDefault("Photos"));
    // Placeholder items are removed once there are real entries. The entries at indices 1 and 3
    // carry the default's description and are checked.
    EXPECT_TRUE(p.removePlaceholders);
    ASSERT_EQ(p.entries.size(), 4u);
    const bool checked[] = {false, true, false, true};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(p.entries[i].checked, checked[i]) << i;
    EXPECT_EQ(p.entries[2].text, "Zebra");

    // Only the exact text counts.
    for (const TrayMenuEntry& e : planTrayMenu(withDefault("photos")).entries)
        EXPECT_FALSE(e.checked);
}

TEST(TrayMenuPlan, AnEmptyCatalogueKeepsThePlaceholders) {
    TrayMenuState s = withDefault("Photos");
    s.descriptions.clear();
    TrayMenuPlan p = planTrayMenu(s);
    // With no entries, the placeholders stay, so the submenus are not left empty.
    EXPECT_FALSE(p.removePlaceholders);
    EXPECT_TRUE(p.entries.empty());
}

TEST(TrayMenuPlan, ListsNoMoreEntriesThanOneIdentifierRangeHolds) {
    TrayMenuState s;
    // A thousand entries fill one identifier range, 1000 to 1999 in the next test, so the 1005
    // listed entries are cut to kEntriesPerSubmenu.
    s.descriptions.assign(1005, "Same");
    EXPECT_EQ(planTrayMenu(s).entries.size(), kEntriesPerSubmenu);
}

TEST(TrayMenuCommands, ScreenSaverItemsMapToActionAndPosition) {
    struct Case {
        int id;
        bool isEntry;
        EntryAction action;
        size_t index;
    };
    // Identifiers come in ranges of 1000: 1000s preview, 2000s configure, 3000s set the default.
    // The index is the identifier minus the start of its range, so 2007 configures entry 7. 999,
    // 4000 and ID_PREVIEW_NONE fall outside every range.
    const Case cases[] = {
        {1000, true, EntryAction::Preview, 0},
        {1999, true, EntryAction::Preview, 999},
        {2000, true, EntryAction::Configure, 0},
        {2007, true, EntryAction::Configure, 7},
        {3000, true, EntryAction::SetDefault, 0},
        {3999, true, EntryAction::SetDefault, 999},
        {999, false, EntryAction::Preview, 0},
        {4000, false, EntryAction::Preview, 0},
        {ID_PREVIEW_NONE, false, EntryAction::Preview, 0},
    };
    for (const Case& c : cases) {
        auto e = entryCommand(c.id);
        ASSERT_EQ(e.has_value(), c.isEntry) << c.id;
        if (e) {
            EXPECT_EQ(e->action, c.action) << c.id;
            EXPECT_EQ(e->index, c.index) << c.id;
        }
    }
}

TEST(TrayMenuCommands, TimedDisablesKeepTheirMarkAndTime) {
    struct Case {
        int command;
        int mark;
        uint32_t ms;
    };
    // The milliseconds are the mark times 60,000 for minutes or 3,600,000 for hours, so 30 gives
    // 1,800,000 and 4 gives 14,400,000. timedDisableCommand maps each mark back to its command.
    const Case cases[] = {{ID_DISABLE_30_MINUTES, 30, 1800000},
                          {ID_DISABLE_1_HOUR, 1, 3600000},
                          {ID_DISABLE_2_HOURS, 2, 7200000},
                          {ID_DISABLE_4_HOURS, 4, 14400000}};
    for (const Case& c : cases) {
        auto t = timedDisableFor(c.command);
        ASSERT_TRUE(t) << c.command;
        EXPECT_EQ(t->mark, c.mark);
        EXPECT_EQ(t->milliseconds, c.ms);
        EXPECT_EQ(timedDisableCommand(c.mark), c.command);
    }
    EXPECT_FALSE(timedDisableFor(ID_DISABLE));
    // Mark 0, no timed disable, maps to command 0.
    EXPECT_EQ(timedDisableCommand(0), 0);
}

TEST(TrayMenuCommands, CommandLinesQuoteThePath) {
    // The path is quoted so a space in it stays part of the path, and the switch follows after one
    // space.
    EXPECT_EQ(saverCommandLine("C:\\WINDOWS\\My Show.scr", "/s"),
              "\"C:\\WINDOWS\\My Show.scr\" /s");
    EXPECT_EQ(saverCommandLine("C:\\A.SCR", "/c"), "\"C:\\A.SCR\" /c");
}

TEST(TrayMenuCommands, RandomPickTakesTheValueModuloTheCount) {
    // The pick is value % count: 7 % 3 is 1 and 32767 % 5 is 2. A count of 0 gives no pick instead
    // of a division by zero.
    EXPECT_EQ(randomPick(0, 3), 0u);
    EXPECT_EQ(randomPick(7, 3), 1u);
    EXPECT_EQ(randomPick(32767, 5), 2u);
    EXPECT_EQ(randomPick(5, 1), 0u);
    EXPECT_FALSE(randomPick(5, 0));
}

} // namespace
