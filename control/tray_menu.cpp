/*
 * Maps tray-menu command identifiers to actions and works out the menu's state from a
 * TrayMenuState, without touching any menu itself. Entry commands use three identifier ranges of
 * kEntriesPerSubmenu each: entryCommandId builds them and entryCommand decodes them. Timed-disable
 * commands map both ways to a mark through kTimedDisables. planTrayMenu returns the items to gray
 * and check, the launch text and the entry rows, for the caller to apply.
 */
#include "control/tray_menu.h"

namespace {

// Each row holds a command, the mark that TrayMenuState::timedDisable holds for it, and its length
// in milliseconds; 30u * 60 * 1000 is 1,800,000 for half an hour.
constexpr TimedDisable kTimedDisables[] = {
    {ID_DISABLE_30_MINUTES, 30, 30u * 60 * 1000},
    {ID_DISABLE_1_HOUR, 1, 60u * 60 * 1000},
    {ID_DISABLE_2_HOURS, 2, 2u * 60 * 60 * 1000},
    {ID_DISABLE_4_HOURS, 4, 4u * 60 * 60 * 1000},
};

} // namespace

// For example, kConfigureBase + 5 decodes to {Configure, 5}; an id outside all three ranges gives
// nullopt.
std::optional<EntryCommand> entryCommand(int id) {
    for (EntryAction action : kEntryActions) {
        const int base = entryCommandId(action, 0);
        if (id >= base && id < base + static_cast<int>(kEntriesPerSubmenu))
            return EntryCommand{action, static_cast<size_t>(id - base)};
    }
    return std::nullopt;
}

int entryCommandId(EntryAction action, size_t index) {
    const int i = static_cast<int>(index);
    switch (action) {
    case EntryAction::Preview:
        return kPreviewBase + i;
    case EntryAction::Configure:
        return kConfigureBase + i;
    case EntryAction::SetDefault:
        return kSetDefaultBase + i;
    }
    // Reached only for a value outside the enum.
    return 0;
}

int entrySubmenuPosition(EntryAction action) {
    switch (action) {
    case EntryAction::Preview:
        return 1;
    case EntryAction::Configure:
        return 2;
    case EntryAction::SetDefault:
        return 3;
    }
    return 0;
}

std::optional<TimedDisable> timedDisableFor(int command) {
    for (const TimedDisable& t : kTimedDisables)
        if (t.command == command)
            return t;
    return std::nullopt;
}

// Gives 0 when no row has the mark, which the if in planTrayMenu treats as nothing to check.
int timedDisableCommand(int mark) {
    for (const TimedDisable& t : kTimedDisables)
        if (t.mark == mark)
            return t.command;
    return 0;
}

TrayMenuPlan planTrayMenu(const TrayMenuState& state) {
    TrayMenuPlan plan;
    if (state.defaultPresent) {
        // Only the item for the state the screen saver is already in is grayed.
        plan.grayed.push_back(state.screenSaverActive ? ID_ENABLE : ID_DISABLE);
        plan.launchText = launchItemText(state.defaultDescription);
        plan.launchIsDefault = true;
        if (state.randomPickAtStart)
            plan.checked.push_back(ID_RANDOM_AT_STARTUP);
        if (int timed = timedDisableCommand(state.timedDisable))
            plan.checked.push_back(timed);
    } else {
        plan.grayed = {ID_LAUNCH_DEFAULT,     ID_ENABLE,         ID_DISABLE,
                       ID_DISABLE_30_MINUTES, ID_DISABLE_1_HOUR, ID_DISABLE_2_HOURS,
                       ID_DISABLE_4_HOURS};
    }
    plan.removePlaceholders = !state.descriptions.empty();
    // Beyond one range's worth the identifiers would run into the next
    // submenu's commands, so the lists stop there.
    const size_t listed = state.descriptions.size() < kEntriesPerSubmenu ? state.descriptions.size()
                                                                         : kEntriesPerSubmenu;
    for (size_t i = 0; i < listed; ++i) {
        const std::string& d = state.descriptions[i];
        // An entry is flagged only when a default exists and its description equals the default's.
        plan.entries.push_back({d, state.defaultPresent && d == state.defaultDescription});
    }
    return plan;
}

std::string launchItemText(const std::string& description) {
    return "&Launch \"" + description + "\" screen saver";
}

std::string saverCommandLine(const std::string& path, const char* saverSwitch) {
    return "\"" + path + "\" " + saverSwitch;
}

// For example, randomValue 7 with count 3 picks index 1; a negative value or an empty list gives
// nullopt.
std::optional<size_t> randomPick(int randomValue, size_t count) {
    if (count == 0 || randomValue < 0)
        return std::nullopt;
    return static_cast<size_t>(randomValue) % count;
}
