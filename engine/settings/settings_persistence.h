#pragma once
// Keeping the user's settings and the show's position in the per-user profile.
//
// Location: Software\<publisher>\<title> under the current user, with sections
// "Options" (the eight settings blocks as binary values, and the integer
// "Monitors") and "Runtime" (NextIVA and NextAudio as integers). The location
// is unusable when the publisher or the title is empty (or only blanks) or
// contains a backslash: such texts would name
// Software itself or a key outside the screen saver's own, so then nothing is
// read (the author's defaults and position 0 apply) and nothing is written.
// Portable: no <windows.h>; the Win32 side points its registry profile at
// keyPath() of the location.
#include "engine/records/saver_settings.h"
#include "framework/profile.h"

#include <cstdint>
#include <string>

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
inline constexpr const char* kNextItemEntry = "NextIVA";
inline constexpr const char* kNextAudioEntry = "NextAudio";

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

// Writes all eight blocks, each at its exact size, and "Monitors", when the
// Options flag is on.
// False when nothing was written or a write failed.
bool saveUserSettings(const InterfaceInfo& ui, const RegistryLocation& where, Profile& profile,
                      const SaverSettings& settings);

// Both positions, 0 where a value is missing or the location is unusable.
RuntimeState loadRuntimeState(const RegistryLocation& where, Profile& profile);

// Writes NextIVA and NextAudio whatever the Options flag; called only on the way
// out of Show mode.
bool saveRuntimeState(const RegistryLocation& where, Profile& profile, const RuntimeState& state);
