#pragma once
// Keeping the user's settings and the show's position in the per-user profile.
//
// Location: Software\<publisher>\<title> under the current user, with sections
// "Options" (the user's choices) and "Runtime" (where the show was); the
// values are those of kProfileValues below. The location
// is unusable when the publisher or the title is empty (or only blanks) or
// contains a backslash: such texts would name
// Software itself or a key outside the screen saver's own, so then nothing is
// read (the author's defaults and position 0 apply) and nothing is written.
// Portable: no <windows.h>; the Win32 side points its registry profile at
// keyPath() of the location.
#include "engine/records/saver_settings.h"
#include "framework/profile.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

struct InterfaceInfo;
struct ScreenSaverInfo;

struct RegistryLocation {
    std::string publisher; // the profile's key under Software
    std::string title;     // the profile name under the publisher
    bool usable = false;

    // "Software\<publisher>\<title>", or empty when unusable.
    std::string keyPath() const;
};

inline constexpr const char* kOptionsSection = "Options";
inline constexpr const char* kRuntimeSection = "Runtime";

// Every value the engine keeps under the location. The engine reads and
// writes them only through the functions below, which take their names from
// kProfileValues, and the removal of a user's settings (the installer's custom
// action) deletes what that same table lists: a value added here is removed
// with the others.
enum class ProfileValue : uint8_t {
    // "Options": the eight settings blocks, in the order of kSettingsBlocks.
    Display,
    Images,
    Captions,
    Videos,
    Animations,
    BackgroundAudio,
    Mouse,
    Effects,
    Monitors,       // integer
    Motion,         // integer
    BackgroundBlur, // integer
    Keys,           // integer
    Folders,        // block, folder stores only (folder_settings.h)
    FolderCaptions, // integer, folder stores only
    HiddenPictures, // block, folder stores only (hidden_pictures.h)
    // "Runtime": where the show was when it last ended.
    NextItem,       // "NextIVA", integer
    NextAudio,      // integer
    FolderPosition, // block, folder stores only
};

struct ProfileValueName {
    ProfileValue value;
    const char* section;
    const char* name;
};

inline constexpr ProfileValueName kProfileValues[] = {
    {ProfileValue::Display, kOptionsSection, kSettingsBlocks[0].profileName},
    {ProfileValue::Images, kOptionsSection, kSettingsBlocks[1].profileName},
    {ProfileValue::Captions, kOptionsSection, kSettingsBlocks[2].profileName},
    {ProfileValue::Videos, kOptionsSection, kSettingsBlocks[3].profileName},
    {ProfileValue::Animations, kOptionsSection, kSettingsBlocks[4].profileName},
    {ProfileValue::BackgroundAudio, kOptionsSection, kSettingsBlocks[5].profileName},
    {ProfileValue::Mouse, kOptionsSection, kSettingsBlocks[6].profileName},
    {ProfileValue::Effects, kOptionsSection, kSettingsBlocks[7].profileName},
    {ProfileValue::Monitors, kOptionsSection, kMonitorsProfileName},
    {ProfileValue::Motion, kOptionsSection, kMotionProfileName},
    {ProfileValue::BackgroundBlur, kOptionsSection, kBackgroundBlurProfileName},
    {ProfileValue::Keys, kOptionsSection, kKeysProfileName},
    {ProfileValue::Folders, kOptionsSection, "Folders"},
    {ProfileValue::FolderCaptions, kOptionsSection, "FolderCaptions"},
    {ProfileValue::HiddenPictures, kOptionsSection, "HiddenPictures"},
    {ProfileValue::NextItem, kRuntimeSection, "NextIVA"},
    {ProfileValue::NextAudio, kRuntimeSection, "NextAudio"},
    {ProfileValue::FolderPosition, kRuntimeSection, "FolderPosition"},
};

constexpr const ProfileValueName& profileValue(ProfileValue value) {
    return kProfileValues[static_cast<size_t>(value)];
}

// The value of the index-th settings block.
constexpr ProfileValue blockValue(size_t index) {
    return static_cast<ProfileValue>(static_cast<size_t>(ProfileValue::Display) + index);
}

namespace profile_detail {
constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
constexpr bool tableInOrder() {
    for (size_t i = 0; i < std::size(kProfileValues); ++i)
        if (static_cast<size_t>(kProfileValues[i].value) != i)
            return false;
    for (size_t i = 0; i < std::size(kSettingsBlocks); ++i)
        if (!sameText(profileValue(blockValue(i)).name, kSettingsBlocks[i].profileName) ||
            !sameText(profileValue(blockValue(i)).section, kOptionsSection))
            return false;
    return static_cast<size_t>(ProfileValue::FolderPosition) + 1 == std::size(kProfileValues);
}
} // namespace profile_detail
static_assert(profile_detail::tableInOrder(), "kProfileValues follows ProfileValue");

// The engine's reads and writes of one value (by its section and name in the
// table). A read gives def (or false) when the value is missing or of another
// type.
int32_t readProfileInt(Profile& profile, ProfileValue value, int32_t def);
bool writeProfileInt(Profile& profile, ProfileValue value, int32_t number);
bool readProfileBinary(Profile& profile, ProfileValue value, std::vector<uint8_t>& out);
bool writeProfileBinary(Profile& profile, ProfileValue value, const void* data, size_t size);

// The location named by the store's title and publisher.
RegistryLocation registryLocationFor(const ScreenSaverInfo& info);

// Positions the show had reached.
struct RuntimeState {
    int32_t nextItemIndex = 0;  // NextIVA
    int32_t nextAudioIndex = 0; // NextAudio
};

// Lays the user's blocks over the author's defaults when the Options flag of the
// interface record is on. A stored value missing or of another size than its
// block leaves the block as it was. Returns the number of blocks taken over.
int loadUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                     SaverSettings& settings);

// Writes all eight blocks, each at its exact size, "Monitors", "Motion",
// "BackgroundBlur" and "Keys", when the Options flag is on.
// False when nothing was written or a write failed.
bool saveUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                      const SaverSettings& settings);

// Both positions, 0 where a value is missing or the location is unusable.
RuntimeState loadRuntimeState(const RegistryLocation& where, Profile& profile);

// Writes NextIVA and NextAudio whatever the Options flag; called only on the way
// out of Show mode.
bool saveRuntimeState(const RegistryLocation& where, Profile& profile, const RuntimeState& state);
