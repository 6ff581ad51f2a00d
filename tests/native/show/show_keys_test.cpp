#include "engine/show/show_keys.h"

#include <gtest/gtest.h>

namespace {

using A = KeyAction;
using C = KeyChoice;

// Every choice against the keys it treats differently, with and without a
// password on resume.
TEST(ShowKeys, TableOfKeysChoicesAndPasswords) {
    struct Case {
        uint32_t key;
        C choice;
        bool password;
        A action;
    } cases[] = {
        // The default: every key ends the show, the volume keys too.
        {vkey::kRight, C::AnyKeyEnds, false, A::EndShow},
        {'H', C::AnyKeyEnds, false, A::EndShow},
        {vkey::kVolumeUp, C::AnyKeyEnds, false, A::EndShow},
        // Arrow keys step; other keys end; Space and letters have no job here.
        {vkey::kLeft, C::ArrowsStep, false, A::Previous},
        {vkey::kRight, C::ArrowsStep, false, A::Next},
        {vkey::kSpace, C::ArrowsStep, false, A::EndShow},
        {'H', C::ArrowsStep, false, A::EndShow},
        {0x26 /* Up */, C::ArrowsStep, false, A::EndShow},
        {vkey::kVolumeMute, C::ArrowsStep, false, A::ChangeVolume},
        {vkey::kVolumeDown, C::ArrowsStep, true, A::ChangeVolume},
        // And more: Space, H and E have jobs.
        {vkey::kSpace, C::ArrowsAndMore, false, A::PauseOrResume},
        {'H', C::ArrowsAndMore, false, A::NeverShowAgain},
        {'E', C::ArrowsAndMore, false, A::OpenFolder},
        {'X', C::ArrowsAndMore, false, A::EndShow},
        {vkey::kEnter, C::ArrowsAndMore, false, A::EndShow},
        // Escape always ends.
        {vkey::kEscape, C::ArrowsStep, false, A::EndShow},
        {vkey::kEscape, C::ArrowsAndMore, false, A::EndShow},
        // With a password on resume the keys of a password end the show.
        {vkey::kSpace, C::ArrowsAndMore, true, A::EndShow},
        {'H', C::ArrowsAndMore, true, A::EndShow},
        {'E', C::ArrowsAndMore, true, A::EndShow},
        {'7', C::ArrowsAndMore, true, A::EndShow},
        {0x63 /* keypad 3 */, C::ArrowsAndMore, true, A::EndShow},
        {vkey::kBackspace, C::ArrowsAndMore, true, A::EndShow},
        {vkey::kDelete, C::ArrowsAndMore, true, A::EndShow},
        // ... but the arrows still step.
        {vkey::kLeft, C::ArrowsAndMore, true, A::Previous},
        {vkey::kRight, C::ArrowsStep, true, A::Next},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyAction(c.key, c.choice, c.password), c.action)
            << "key " << c.key << ", choice " << static_cast<int>(c.choice) << ", password "
            << c.password;
    }
}

TEST(ShowKeys, UnknownValuesReadAsTheDefault) {
    EXPECT_EQ(keyChoiceFromValue(0), C::AnyKeyEnds);
    EXPECT_EQ(keyChoiceFromValue(1), C::ArrowsStep);
    EXPECT_EQ(keyChoiceFromValue(2), C::ArrowsAndMore);
    EXPECT_EQ(keyChoiceFromValue(3), C::AnyKeyEnds);
    EXPECT_EQ(keyChoiceFromValue(-1), C::AnyKeyEnds);
}

} // namespace
