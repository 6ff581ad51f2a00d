/*
 * Tests how saver settings persist in a profile. loadUserSettings takes each Options block whose
 * binary size matches its record, lays it over the settings it is given and returns how many
 * blocks it took. saveUserSettings writes the eight blocks plus the Monitors, Motion,
 * BackgroundBlur and Keys integers. The runtime indices live under Runtime as NextIVA and
 * NextAudio. The Options page flag gates only the Options values, while an unusable
 * RegistryLocation stops every read and write. MemoryProfile keeps the values in memory and counts
 * its writes, which the tests use to show that nothing was written.
 */
#include "engine/records/catalogue_records.h"
#include "engine/settings/settings_persistence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The profile of one location, as the Win32 side would give it: entries of
// section "Options" and "Runtime" under Software\<publisher>\<title>.
struct Fixture {
    // Turns the Options page on and gives the fixture a usable location and nonzero defaults, so a
    // load that takes nothing shows up as the defaults kept.
    Fixture() {
        ui.optionsPage = 1;
        where.publisher = "Tidewater";
        where.title = "Ocean";
        where.usable = true;
        defaults.display = {10, 0, 1, 0};
        setFieldText(defaults.captions.faceName, "Arial");
        defaults.captions.location = 4;
        defaults.videos.rate = 1.0;
        // One filled effect slot keeps the Effects block from being all zero, so comparing it
        // proves the defaults survived.
        defaults.effects.entries[3] = TransitionEffect{3, "Wipe Down", 5, 16, 1};
    }
    InterfaceInfo ui{};
    RegistryLocation where;
    SaverSettings defaults{};
    MemoryProfile profile;
};

TEST(SettingsPersistence, UserValuesOverlayDefaults) {
    Fixture f;
    DisplaySettings userDisplay{3, 1, 0, 1};
    MouseSettings userMouse{3, 1};
    f.profile.writeBinary("Options", "Display", &userDisplay, sizeof userDisplay);
    f.profile.writeBinary("Options", "Mouse", &userMouse, sizeof userMouse);
    // Another layout's value: a Captions block of 100 bytes is ignored.
    std::vector<uint8_t> shortCaptions(100, 0xEE);
    f.profile.writeBinary("Options", "Captions", shortCaptions.data(), shortCaptions.size());
    // Integers or text where a block belongs are ignored too.
    f.profile.writeInt("Options", "Images", 7);

    SaverSettings s = f.defaults;
    // Only Display and Mouse match their record sizes, so 2 blocks are taken and every other block
    // keeps its default.
    EXPECT_EQ(loadUserSettings(f.ui, f.where, f.profile, s), 2);
    EXPECT_EQ(recordBytes(s.display), recordBytes(userDisplay));
    EXPECT_EQ(recordBytes(s.mouse), recordBytes(userMouse));
    EXPECT_EQ(recordBytes(s.captions), recordBytes(f.defaults.captions));
    EXPECT_EQ(recordBytes(s.images), recordBytes(f.defaults.images));
    EXPECT_EQ(recordBytes(s.effects), recordBytes(f.defaults.effects));
}

TEST(SettingsPersistence, UserTextFieldsEndInsideTheirField) {
    Fixture f;
    CaptionSettings captions{};
    // The face name is filled to its last byte with no terminator.
    std::memset(captions.faceName, 'f', sizeof captions.faceName);
    f.profile.writeBinary("Options", "Captions", &captions, sizeof captions);
    SaverSettings s = f.defaults;
    EXPECT_EQ(loadUserSettings(f.ui, f.where, f.profile, s), 1);
    // The loaded text is cut to 79 characters, so it ends inside the field.
    EXPECT_EQ(fieldText(s.captions.faceName), std::string(79, 'f'));
}

TEST(SettingsPersistence, SaveWritesEveryBlockAtItsSizeAndReadsBack) {
    Fixture f;
    SaverSettings s = f.defaults;
    s.videos.reserved[2] = 0x5A; // reserved bytes travel too
    ASSERT_TRUE(saveUserSettings(f.ui, f.where, f.profile, s));
    // Stored block sizes in bytes, 3048 in all. The 100-byte Captions block above was ignored
    // against the 104 here, so each stored size must match its record for a load to take it.
    const std::pair<const char*, size_t> expected[] = {
        {"Display", 16},   {"Images", 32},          {"Captions", 104}, {"Videos", 16},
        {"Animations", 4}, {"BackgroundAudio", 12}, {"Mouse", 8},      {"Effects", 2856}};
    // The eight blocks and the monitors, motion, blur and keys integers beside
    // them.
    EXPECT_EQ(f.profile.values.size(), std::size(expected) + 4);
    for (auto [name, size] : expected) {
        std::vector<uint8_t> stored;
        ASSERT_TRUE(f.profile.getBinary("Options", name, stored)) << name;
        EXPECT_EQ(stored.size(), size) << name;
    }
    SaverSettings back{};
    // All eight blocks are taken. The whole record, reserved bytes and integers included, matches
    // the one saved.
    EXPECT_EQ(loadUserSettings(f.ui, f.where, f.profile, back), 8);
    EXPECT_EQ(recordBytes(back), recordBytes(s));
}

TEST(SettingsPersistence, MonitorsIsAnIntegerAndABlockInItsPlaceIsNotTaken) {
    // Saved and read back; a block where the integer belongs is not taken.
    Fixture f;
    SaverSettings s = f.defaults;
    s.monitors = 1;
    ASSERT_TRUE(saveUserSettings(f.ui, f.where, f.profile, s));
    EXPECT_EQ(f.profile.getInt("Options", "Monitors", -1), 1);
    SaverSettings back{};
    loadUserSettings(f.ui, f.where, f.profile, back);
    EXPECT_EQ(back.monitors, 1);
    const int32_t block = 2;
    // A four-byte binary value under Monitors is still not an integer, so monitors keeps 0.
    f.profile.writeBinary("Options", "Monitors", &block, sizeof block);
    back.monitors = 0;
    loadUserSettings(f.ui, f.where, f.profile, back);
    EXPECT_EQ(back.monitors, 0);
    // With the Options flag off the value is neither read nor written.
    f.ui.optionsPage = 0;
    f.profile.writeInt("Options", "Monitors", 3);
    back.monitors = 0;
    loadUserSettings(f.ui, f.where, f.profile, back);
    EXPECT_EQ(back.monitors, 0);
}

TEST(SettingsPersistence, MonitorsMotionAndKeysAreIntegersBesideTheBlocks) {
    // Each value is the user's where stored, else the store's default (0:
    // every monitor its own pictures, no motion, any key ends the show).
    struct Case {
        const char* what;
        int32_t storeDefault;
        bool stored;
        int32_t storedValue;
        int32_t expected;
    };
    const Case cases[] = {
        {"no value: the store's default", 1, false, 0, 1},
        {"no value, no default", 0, false, 0, 0},
        {"the user's 2", 1, true, 2, 2},
        {"the user's 0 over a default", 2, true, 0, 0},
    };
    // Pointers to members let the same cases run against monitors, motion and keys.
    const std::pair<const char*, int32_t SaverSettings::*> values[] = {
        {"Monitors", &SaverSettings::monitors},
        {"Motion", &SaverSettings::motion},
        {"Keys", &SaverSettings::keys}};
    for (const auto& [name, member] : values) {
        SCOPED_TRACE(name);
        for (const Case& c : cases) {
            Fixture f;
            SaverSettings s = f.defaults;
            // The field starts at the store's default, and only a stored integer replaces it, so a
            // stored 0 wins over a default of 2.
            s.*member = c.storeDefault;
            if (c.stored)
                f.profile.writeInt("Options", name, c.storedValue);
            loadUserSettings(f.ui, f.where, f.profile, s);
            EXPECT_EQ(s.*member, c.expected) << c.what;
        }
        // Saved and read back, the other values untouched.
        Fixture f;
        SaverSettings s = f.defaults;
        s.*member = 2;
        ASSERT_TRUE(saveUserSettings(f.ui, f.where, f.profile, s));
        EXPECT_EQ(f.profile.getInt("Options", name, -1), 2);
        SaverSettings back{};
        loadUserSettings(f.ui, f.where, f.profile, back);
        // The whole record equals the one saved, so writing one integer disturbs none of the
        // others.
        EXPECT_EQ(recordBytes(back), recordBytes(s));
    }
}

TEST(SettingsPersistence, BlurredBackgroundIsTheEyedropWithAnIntegerBesideTheBlocks) {
    struct Case {
        const char* what;
        int32_t storeStyle, storeBlur; // the store's defaults
        int32_t userStyle;             // the user's Images block; -1 none
        int32_t userBlur;              // "BackgroundBlur"; -1 none
        int32_t choice;                // what the show and the Options page take
    };
    // Style 0 is the custom colour whatever the blur says. Style 1 is the blurred picture when the
    // blur is on and the eyedrop when it is off. A BackgroundBlur missing from the profile leaves
    // the store's blur. A style outside the choices, 5 here, gives kBackgroundNoChoice.
    const Case cases[] = {
        {"an older engine's eyedrop, no blur value", 0, 0, 1, -1, kBackgroundEyedrop},
        {"an older engine's custom colour", 1, 1, 0, -1, kBackgroundCustomColour},
        {"the store's blurred default, nothing of the user's", 1, 1, -1, -1, kBackgroundBlurred},
        {"the user's blurred picture", 0, 0, 1, 1, kBackgroundBlurred},
        {"the user's blur turned off", 1, 1, 1, 0, kBackgroundEyedrop},
        // An older engine's dialog chose the custom colour after the blur:
        // it keeps no blur, so the colour it stored is the choice.
        {"custom colour chosen since by an older engine", 0, 0, 0, 1, kBackgroundCustomColour},
        {"a style no choice stands for", 0, 0, 5, 1, kBackgroundNoChoice},
    };
    for (const Case& c : cases) {
        Fixture f;
        SaverSettings s = f.defaults;
        s.images.backgroundStyle = c.storeStyle;
        s.backgroundBlur = c.storeBlur;
        // The user's block copies the store's Images block and changes only the style, so nothing
        // else in the load moves.
        if (c.userStyle >= 0) {
            ImageSettings images = s.images;
            images.backgroundStyle = c.userStyle;
            f.profile.writeBinary("Options", "Images", &images, sizeof images);
        }
        if (c.userBlur >= 0)
            f.profile.writeInt("Options", "BackgroundBlur", c.userBlur);
        loadUserSettings(f.ui, f.where, f.profile, s);
        EXPECT_EQ(backgroundChoice(s.images.backgroundStyle, s.backgroundBlur), c.choice) << c.what;
    }
    // Chosen and saved: the Images block holds the eyedrop, which is what an
    // engine that knows no blur shows, and "BackgroundBlur" the blur.
    const struct {
        int32_t choice, style, blur;
    } saved[] = {
        {kBackgroundBlurred, 1, 1}, {kBackgroundEyedrop, 1, 0}, {kBackgroundCustomColour, 0, 0}};
    for (const auto& c : saved) {
        Fixture f;
        SaverSettings s = f.defaults;
        // Starting with the blur on checks that storeBackgroundChoice clears it for the eyedrop
        // and the custom colour.
        s.backgroundBlur = kBackgroundBlurOn;
        storeBackgroundChoice(c.choice, s.images.backgroundStyle, s.backgroundBlur);
        ASSERT_TRUE(saveUserSettings(f.ui, f.where, f.profile, s));
        std::vector<uint8_t> images;
        ASSERT_TRUE(f.profile.getBinary("Options", "Images", images));
        ASSERT_EQ(images.size(), sizeof(ImageSettings));
        int32_t style = -1;
        // Reads the 32-bit style straight from the stored bytes at its field's offset, as an
        // engine that knows no blur would.
        std::memcpy(&style, images.data() + offsetof(ImageSettings, backgroundStyle), 4);
        EXPECT_EQ(style, c.style) << c.choice;
        EXPECT_EQ(f.profile.getInt("Options", "BackgroundBlur", -1), c.blur) << c.choice;
        SaverSettings back{};
        loadUserSettings(f.ui, f.where, f.profile, back);
        EXPECT_EQ(backgroundChoice(back.images.backgroundStyle, back.backgroundBlur), c.choice);
    }
}

TEST(SettingsPersistence, OptionsFlagOffIgnoresOptionsButKeepsRuntime) {
    Fixture f;
    f.ui.optionsPage = 0;
    DisplaySettings userDisplay{3, 1, 0, 1};
    f.profile.writeBinary("Options", "Display", &userDisplay, sizeof userDisplay);
    // The write count taken here lets the test show the failed save added no write.
    int writesBefore = f.profile.writes;

    SaverSettings s = f.defaults;
    EXPECT_EQ(loadUserSettings(f.ui, f.where, f.profile, s), 0);
    EXPECT_EQ(recordBytes(s), recordBytes(f.defaults));
    EXPECT_FALSE(saveUserSettings(f.ui, f.where, f.profile, s));
    EXPECT_EQ(f.profile.writes, writesBefore);

    // Runtime state ignores the Options page flag and is still saved and read.
    EXPECT_TRUE(saveRuntimeState(f.where, f.profile, {5, 2}));
    RuntimeState state = loadRuntimeState(f.where, f.profile);
    EXPECT_EQ(state.nextItemIndex, 5);
    EXPECT_EQ(state.nextAudioIndex, 2);
}

TEST(SettingsPersistence, RuntimeStateDefaultsToZeroAndUsesItsNames) {
    Fixture f;
    RuntimeState state = loadRuntimeState(f.where, f.profile);
    EXPECT_EQ(state.nextItemIndex, 0);
    EXPECT_EQ(state.nextAudioIndex, 0);
    f.profile.writeString("Runtime", "NextIVA", "5"); // not an integer: ignored
    f.profile.writeInt("Runtime", "NextAudio", 9);
    state = loadRuntimeState(f.where, f.profile);
    EXPECT_EQ(state.nextItemIndex, 0);
    EXPECT_EQ(state.nextAudioIndex, 9);

    // Saving writes both indices as integers under their names.
    ASSERT_TRUE(saveRuntimeState(f.where, f.profile, {5, 1}));
    EXPECT_EQ(f.profile.getInt("Runtime", "NextIVA", -1), 5);
    EXPECT_EQ(f.profile.getInt("Runtime", "NextAudio", -1), 1);
}

TEST(SettingsPersistence, UnusableLocationReadsAndWritesNothing) {
    Fixture f;
    f.where.usable = false;
    DisplaySettings userDisplay{3, 1, 0, 1};
    f.profile.writeBinary("Options", "Display", &userDisplay, sizeof userDisplay);
    f.profile.writeInt("Runtime", "NextIVA", 4);
    int writesBefore = f.profile.writes;

    SaverSettings s = f.defaults;
    EXPECT_EQ(loadUserSettings(f.ui, f.where, f.profile, s), 0);
    EXPECT_EQ(recordBytes(s), recordBytes(f.defaults));
    // Even the NextIVA integer written above reads as 0.
    EXPECT_EQ(loadRuntimeState(f.where, f.profile).nextItemIndex, 0);
    EXPECT_FALSE(saveUserSettings(f.ui, f.where, f.profile, s));
    EXPECT_FALSE(saveRuntimeState(f.where, f.profile, {1, 1}));
    // None of the calls on the unusable location added a write.
    EXPECT_EQ(f.profile.writes, writesBefore);
}

TEST(SettingsPersistence, TwoTitlesUnderOnePublisherKeepSeparateSettings) {
    ScreenSaverInfo oceanInfo{}, forestInfo{};
    setFieldText(oceanInfo.publisher, "Tidewater");
    setFieldText(oceanInfo.title, "Ocean");
    setFieldText(forestInfo.publisher, "Tidewater");
    setFieldText(forestInfo.title, "Forest");
    // A location's key path is Software\publisher\title, so two titles under one publisher get
    // different keys.
    RegistryLocation ocean = registryLocationFor(oceanInfo);
    RegistryLocation forest = registryLocationFor(forestInfo);
    ASSERT_NE(ocean.keyPath(), forest.keyPath());
    EXPECT_EQ(forest.keyPath(), "Software\\Tidewater\\Forest");

    // One profile per key path, as the registry keeps them.
    std::map<std::string, MemoryProfile> registry;
    InterfaceInfo ui{};
    ui.optionsPage = 1;
    SaverSettings oceanSettings{}, forestSettings{};
    oceanSettings.display.delay = 11;
    forestSettings.display.delay = 22;
    // Each location saves into the profile kept for its own key path.
    saveUserSettings(ui, ocean, registry[ocean.keyPath()], oceanSettings);
    saveUserSettings(ui, forest, registry[forest.keyPath()], forestSettings);
    saveRuntimeState(ocean, registry[ocean.keyPath()], {3, 0});

    SaverSettings back{};
    loadUserSettings(ui, ocean, registry[ocean.keyPath()], back);
    EXPECT_EQ(back.display.delay, 11);
    // back is reused, so the second load replaces the delay read by the first.
    loadUserSettings(ui, forest, registry[forest.keyPath()], back);
    EXPECT_EQ(back.display.delay, 22);
    // The runtime state saved for Ocean does not show up under Forest.
    EXPECT_EQ(loadRuntimeState(forest, registry[forest.keyPath()]).nextItemIndex, 0);
    EXPECT_EQ(loadRuntimeState(ocean, registry[ocean.keyPath()]).nextItemIndex, 3);
}

} // namespace
