#pragma once
// What the tray menu shows and what its commands mean, decided without
// touching a window: the Win32 side loads the menu resource and applies the
// plan, and maps chosen identifiers back through these tables.
// Portable: no <windows.h>.
#include "control/resource.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Screen-saver items: entry i of the catalogue is kPreviewBase + i in the
// Preview submenu, and so on. Each range holds kEntriesPerSubmenu items.
constexpr int kPreviewBase = 1000;
constexpr int kConfigureBase = 2000;
constexpr int kSetDefaultBase = 3000;
constexpr size_t kEntriesPerSubmenu = 1000;

enum class EntryAction { Preview, Configure, SetDefault };

struct EntryCommand {
    EntryAction action;
    size_t index;
};
// The action and catalogue position of a screen-saver item, or nothing.
std::optional<EntryCommand> entryCommand(int id);
// The identifier of entry `index` in the action's submenu.
int entryCommandId(EntryAction action, size_t index);
// The position of the action's submenu in the tray menu's popup.
int entrySubmenuPosition(EntryAction action);
constexpr EntryAction kEntryActions[] = {EntryAction::Preview, EntryAction::Configure,
                                         EntryAction::SetDefault};

// The four timed disables: the command, the mark kept while it runs (also
// the menu's check mark) and the time until the screen saver comes back.
struct TimedDisable {
    int command;
    int mark;
    uint32_t milliseconds;
};
std::optional<TimedDisable> timedDisableFor(int command);
// The command whose item is checked for a mark; 0 when none is.
int timedDisableCommand(int mark);

// Everything the menu depends on, read when it is about to open.
struct TrayMenuState {
    bool defaultPresent = false;
    std::string defaultDescription;
    bool screenSaverActive = false;
    bool randomPickAtStart = false;
    int timedDisable = 0;
    std::vector<std::string> descriptions; // the catalogue, in order
};

struct TrayMenuEntry {
    std::string text;
    bool checked; // the default screen saver
};

struct TrayMenuPlan {
    std::string launchText; // replaces the Launch item's text when not empty
    bool launchIsDefault = false;
    std::vector<int> grayed;
    std::vector<int> checked;
    bool removePlaceholders = false;    // the three "(None)" items
    std::vector<TrayMenuEntry> entries; // each goes into all three submenus
};
TrayMenuPlan planTrayMenu(const TrayMenuState& state);

// "&Launch "<description>" screen saver"
std::string launchItemText(const std::string& description);

// The command line that starts a screen saver: the quoted path, a blank and
// the switch ("/s" to show, "/c" to configure).
std::string saverCommandLine(const std::string& path, const char* saverSwitch);

// The entry a random value in [0, 32767] picks; nothing for an empty catalogue.
std::optional<size_t> randomPick(int randomValue, size_t count);
