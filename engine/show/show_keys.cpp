/*
 * Maps a virtual key to a show action under the user's key choice. Unknown stored choices read as
 * "any key ends".
 */
#include "engine/show/show_keys.h"

namespace {

bool isPasswordKey(uint32_t k) {
    const bool letter = k >= 'A' && k <= 'Z';
    const bool digit = (k >= '0' && k <= '9') || (k >= 0x60 && k <= 0x69); // and the keypad's
    return letter || digit || k == vkey::kSpace || k == vkey::kEnter || k == vkey::kBackspace ||
           k == vkey::kDelete;
}

} // namespace

// Any other value, AnyKeyEnds included, falls to the default.
KeyChoice keyChoiceFromValue(int32_t value) {
    switch (value) {
    case static_cast<int32_t>(KeyChoice::ArrowsStep):
        return KeyChoice::ArrowsStep;
    case static_cast<int32_t>(KeyChoice::ArrowsAndMore):
        return KeyChoice::ArrowsAndMore;
    default:
        return KeyChoice::AnyKeyEnds;
    }
}

KeyAction keyAction(uint32_t virtualKey, KeyChoice choice, bool passwordOnResume) {
    if (choice == KeyChoice::AnyKeyEnds || virtualKey == vkey::kEscape)
        return KeyAction::EndShow;
    // This is checked before the arrow table, so Space ends the show here instead of pausing it.
    // Arrows and volume keys are not password keys and keep working.
    if (passwordOnResume && isPasswordKey(virtualKey))
        return KeyAction::EndShow;
    switch (virtualKey) {
    case vkey::kLeft:
        return KeyAction::Previous;
    case vkey::kRight:
        return KeyAction::Next;
    case vkey::kVolumeMute:
    case vkey::kVolumeDown:
    case vkey::kVolumeUp:
        return KeyAction::ChangeVolume;
    default:
        break;
    }
    // Under ArrowsStep, Space, H and E are not matched and end the show below.
    if (choice == KeyChoice::ArrowsAndMore) {
        switch (virtualKey) {
        case vkey::kSpace:
            return KeyAction::PauseOrResume;
        case 'H':
            return KeyAction::NeverShowAgain;
        case 'E':
            return KeyAction::OpenFolder;
        default:
            break;
        }
    }
    return KeyAction::EndShow;
}
