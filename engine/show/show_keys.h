#pragma once
// What a key does while the show runs. By default every key ends the show; a
// store or the user may choose keys that step through the pictures instead.
// Escape always ends the show. When the system will ask for a password on
// resume, the keys of a password (letters, digits, Space, Enter, Backspace,
// Delete) end it whatever the choice: people start typing their password at
// once, and the first key must bring the password box, not pause a picture.
#include "engine/records/saver_settings.h"

#include <cstdint>

// The Options value "Keys".
enum class KeyChoice : int32_t {
    AnyKeyEnds = kKeysAnyKeyEnds,       // "Any key ends the show"
    ArrowsStep = kKeysArrowsStep,       // "Arrow keys step through the pictures"
    ArrowsAndMore = kKeysArrowsAndMore, // "Arrow keys and more"
};

enum class KeyAction {
    EndShow,
    Previous,       // Left
    Next,           // Right
    PauseOrResume,  // Space: hold the picture until pressed again
    NeverShowAgain, // H
    OpenFolder,     // E: the picture's folder, through the tray program
    ChangeVolume,   // the volume and mute keys: left to the system
};

// The Windows virtual-key codes the table knows.
namespace vkey {
inline constexpr uint32_t kBackspace = 0x08;
inline constexpr uint32_t kEnter = 0x0D;
inline constexpr uint32_t kEscape = 0x1B;
inline constexpr uint32_t kSpace = 0x20;
inline constexpr uint32_t kLeft = 0x25;
inline constexpr uint32_t kRight = 0x27;
inline constexpr uint32_t kDelete = 0x2E;
inline constexpr uint32_t kVolumeMute = 0xAD;
inline constexpr uint32_t kVolumeDown = 0xAE;
inline constexpr uint32_t kVolumeUp = 0xAF;
} // namespace vkey

// A value of no known choice reads as the default.
KeyChoice keyChoiceFromValue(int32_t value);

// The action of `virtualKey` under `choice`; `passwordOnResume` when the
// system locks the session as the show ends.
KeyAction keyAction(uint32_t virtualKey, KeyChoice choice, bool passwordOnResume);
