/*
 * Turns the store's publisher and title into a registry location, then reads and writes profile
 * values through it, each one found by its section and name in kProfileValues. User settings are
 * stored as the kSettingsBlocks byte blocks, reached by index through blockValue(), followed by
 * four integers. They move only when the interface has an options page and the location is usable.
 * The two runtime positions need only a usable location.
 */
#include "engine/settings/settings_persistence.h"

#include "engine/records/catalogue_records.h"

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// A key name the location can use: not empty, not only blanks, and a single
// registry key (a backslash would reach into other keys, or Software itself).
bool usableKeyName(const std::string& name) {
    if (name.find('\\') != std::string::npos)
        return false;
    // Only spaces and tabs count as blanks, so a name of two spaces is rejected, while one with a
    // letter among the blanks is kept.
    return name.find_first_not_of(" \t") != std::string::npos;
}

} // namespace

int32_t readProfileInt(Profile& profile, ProfileValue value, int32_t def) {
    const ProfileValueName& v = profileValue(value);
    return profile.getInt(v.section, v.name, def);
}

bool writeProfileInt(Profile& profile, ProfileValue value, int32_t number) {
    const ProfileValueName& v = profileValue(value);
    return profile.writeInt(v.section, v.name, number);
}

bool readProfileBinary(Profile& profile, ProfileValue value, std::vector<uint8_t>& out) {
    const ProfileValueName& v = profileValue(value);
    return profile.getBinary(v.section, v.name, out);
}

bool writeProfileBinary(Profile& profile, ProfileValue value, const void* data, size_t size) {
    const ProfileValueName& v = profileValue(value);
    return profile.writeBinary(v.section, v.name, data, size);
}

std::string RegistryLocation::keyPath() const {
    // With publisher P and title T this gives Software\P\T. An unusable location gives an empty
    // string rather than a path under Software.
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
    for (size_t i = 0; i < std::size(kSettingsBlocks); ++i) {
        const SettingsBlockInfo& b = kSettingsBlocks[i];
        // Cleared on each pass so that no bytes from the previous block remain in the buffer.
        stored.clear();
        // A missing value, or one whose size differs from the block's, is skipped and the default
        // stays in place. With eight blocks of which two are absent, the function returns 6.
        if (!readProfileBinary(profile, blockValue(i), stored) || stored.size() != b.size)
            continue;
        std::memcpy(blockData(settings, b), stored.data(), b.size);
        ++taken;
    }
    terminateTextFields(settings);
    // Beside the blocks: a missing value keeps the store's default.
    settings.monitors = readProfileInt(profile, ProfileValue::Monitors, settings.monitors);
    settings.motion = readProfileInt(profile, ProfileValue::Motion, settings.motion);
    settings.backgroundBlur =
        readProfileInt(profile, ProfileValue::BackgroundBlur, settings.backgroundBlur);
    settings.keys = readProfileInt(profile, ProfileValue::Keys, settings.keys);
    return taken;
}

bool saveUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                      const SaverSettings& settings) {
    if (ui.optionsPage == 0 || !where.usable)
        return false;
    bool ok = true;
    for (size_t i = 0; i < std::size(kSettingsBlocks); ++i) {
        const SettingsBlockInfo& b = kSettingsBlocks[i];
        // The write comes before && ok so that one failed write does not short-circuit the rest.
        // Every block and integer is attempted, and ok ends false if any of them failed.
        ok = writeProfileBinary(profile, blockValue(i), blockData(settings, b), b.size) && ok;
    }
    ok = writeProfileInt(profile, ProfileValue::Monitors, settings.monitors) && ok;
    ok = writeProfileInt(profile, ProfileValue::Motion, settings.motion) && ok;
    ok = writeProfileInt(profile, ProfileValue::BackgroundBlur, settings.backgroundBlur) && ok;
    ok = writeProfileInt(profile, ProfileValue::Keys, settings.keys) && ok;
    return ok;
}

RuntimeState loadRuntimeState(const RegistryLocation& where, Profile& profile) {
    RuntimeState state;
    if (!where.usable)
        return state;
    state.nextItemIndex = readProfileInt(profile, ProfileValue::NextItem, 0);
    state.nextAudioIndex = readProfileInt(profile, ProfileValue::NextAudio, 0);
    return state;
}

bool saveRuntimeState(const RegistryLocation& where, Profile& profile, const RuntimeState& state) {
    if (!where.usable)
        return false;
    // Both writes run even when the first fails, and the result is true only when both succeeded.
    bool ok = writeProfileInt(profile, ProfileValue::NextItem, state.nextItemIndex);
    return writeProfileInt(profile, ProfileValue::NextAudio, state.nextAudioIndex) && ok;
}
