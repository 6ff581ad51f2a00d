#include "engine/settings/settings_persistence.h"

#include "engine/records/catalogue_records.h"

#include <cstring>
#include <vector>

namespace {

// A key name the location can use: not empty, not only blanks, and a single
// registry key (a backslash would reach into other keys, or Software itself).
bool usableKeyName(const std::string& name) {
    if (name.find('\\') != std::string::npos)
        return false;
    return name.find_first_not_of(" \t") != std::string::npos;
}

} // namespace

std::string RegistryLocation::keyPath() const {
    return usable ? "Software\\" + publisher + "\\" + title : std::string();
}

RegistryLocation registryLocationFor(const ScreenSaverInfo& info) {
    RegistryLocation where;
    where.publisher = fieldText(info.publisher);
    where.title = fieldText(info.title);
    where.usable = usableKeyName(where.publisher) && usableKeyName(where.title);
    return where;
}

int loadUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                     SaverSettings& settings) {
    if (ui.optionsPage == 0 || !where.usable)
        return 0;
    int taken = 0;
    std::vector<uint8_t> stored;
    for (const SettingsBlockInfo& b : kSettingsBlocks) {
        stored.clear();
        if (!profile.getBinary(kOptionsSection, b.profileName, stored) || stored.size() != b.size)
            continue;
        std::memcpy(blockData(settings, b), stored.data(), b.size);
        ++taken;
    }
    terminateTextFields(settings);
    // Beside the blocks: a missing value keeps the store's default.
    settings.monitors = profile.getInt(kOptionsSection, kMonitorsProfileName, settings.monitors);
    return taken;
}

bool saveUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                      const SaverSettings& settings) {
    if (ui.optionsPage == 0 || !where.usable)
        return false;
    bool ok = true;
    for (const SettingsBlockInfo& b : kSettingsBlocks)
        ok = profile.writeBinary(kOptionsSection, b.profileName, blockData(settings, b), b.size) &&
             ok;
    ok = profile.writeInt(kOptionsSection, kMonitorsProfileName, settings.monitors) && ok;
    return ok;
}

RuntimeState loadRuntimeState(const RegistryLocation& where, Profile& profile) {
    RuntimeState state;
    if (!where.usable)
        return state;
    state.nextItemIndex = profile.getInt(kRuntimeSection, kNextItemEntry, 0);
    state.nextAudioIndex = profile.getInt(kRuntimeSection, kNextAudioEntry, 0);
    return state;
}

bool saveRuntimeState(const RegistryLocation& where, Profile& profile, const RuntimeState& state) {
    if (!where.usable)
        return false;
    bool ok = profile.writeInt(kRuntimeSection, kNextItemEntry, state.nextItemIndex);
    return profile.writeInt(kRuntimeSection, kNextAudioEntry, state.nextAudioIndex) && ok;
}
