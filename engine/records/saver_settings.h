#pragma once
// The user's settings of a screen saver: seven fixed-layout blocks and the menu
// of transition effects. Each block is the same little-endian image in the
// content store (the author's default), in the user's profile and in memory, so
// blocks are copied byte for byte and a stored image of another size is ignored.
// Portable: no <windows.h>.
#include "engine/records/transition_effect.h"

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "settings blocks are little-endian memory images");

#pragma pack(push, 1)

struct DisplaySettings {
    int32_t delay;     // 0..60, in delayUnit
    int32_t delayUnit; // 0 seconds, 1 minutes
    int32_t order;     // kOrderRandom or kOrderSequential
    int32_t mute;      // non-zero mutes videos and background audio
};

struct ImageSettings {
    int32_t size;               // 0..7, option Images "Size"
    int32_t resample;           // 0..2
    int32_t sharpen;            // 0..7
    int32_t alignment;          // kAlignmentRandom..kAlignmentBottomRight
    int32_t backgroundStyle;    // kBackgroundCustomColour or kBackgroundEyedrop
    uint32_t backgroundColour;  // 0x00BBGGRR
    int32_t palette;            // kPaletteOptimized or kPaletteUniform
    int32_t transitionPriority; // 0 low, 1 normal, 2 high
};

struct CaptionSettings {
    int32_t location; // kCaptionNone..kCaptionBottomRight
    char faceName[80];
    int32_t size; // points
    int32_t bold;
    int32_t italic;
    uint32_t colour;
    uint32_t shadowColour;
};

struct VideoSettings {
    int32_t size; // 0, 1, 2, 4, 5, 6 or 7 (3 is not used)
    uint8_t reserved[4];
    double rate; // 1.0 plays at the original rate
};

struct AnimationSettings {
    int32_t size; // 0 original, 1 full screen
};

struct AudioSettings {
    int32_t delay;     // pause between tracks, 0..60
    int32_t delayUnit; // 0 seconds, 1 minutes
    int32_t order;     // kOrderRandom or kOrderSequential
};

struct MouseSettings {
    int32_t sensitivity;  // kSensitivityHigh..kSensitivityIgnore
    int32_t buttonClicks; // kClicksDismiss or kClicksIgnored
};

struct EffectList {
    TransitionEffect entries[kEffectCount];
};

#pragma pack(pop)

// The stored values of the choices, named once: the Options page's table
// (engine/settings/option_table.cpp) and the show read them from here.

// DisplaySettings::order and AudioSettings::order. Any value but
// kOrderRandom goes in sequence: store items, folder pictures and audio
// tracks alike (isSequentialOrder).
inline constexpr int32_t kOrderRandom = 0;
inline constexpr int32_t kOrderSequential = 1;
constexpr bool isSequentialOrder(int32_t order) {
    return order != kOrderRandom;
}

// ImageSettings::alignment: Random, then the nine places of a 3 x 3 grid row
// by row (kAlignmentTopLeft + 3 * row + column). A value of no known choice
// is placed as kAlignmentCenterMiddle.
inline constexpr int32_t kAlignmentRandom = 0;
inline constexpr int32_t kAlignmentTopLeft = 1;
inline constexpr int32_t kAlignmentTopMiddle = 2;
inline constexpr int32_t kAlignmentTopRight = 3;
inline constexpr int32_t kAlignmentCenterLeft = 4;
inline constexpr int32_t kAlignmentCenterMiddle = 5;
inline constexpr int32_t kAlignmentCenterRight = 6;
inline constexpr int32_t kAlignmentBottomLeft = 7;
inline constexpr int32_t kAlignmentBottomMiddle = 8;
inline constexpr int32_t kAlignmentBottomRight = 9;

// ImageSettings::palette, used on a 256-colour display.
inline constexpr int32_t kPaletteOptimized = 0;
inline constexpr int32_t kPaletteUniform = 1;

// CaptionSettings::location: none, then three places along the top and three
// along the bottom. A value of no known choice draws no caption.
inline constexpr int32_t kCaptionNone = 0;
inline constexpr int32_t kCaptionTopLeft = 1;
inline constexpr int32_t kCaptionTopMiddle = 2;
inline constexpr int32_t kCaptionTopRight = 3;
inline constexpr int32_t kCaptionBottomLeft = 4;
inline constexpr int32_t kCaptionBottomMiddle = 5;
inline constexpr int32_t kCaptionBottomRight = 6;
inline constexpr int32_t kCaptionLocationCount = 6; // the places, kCaptionNone not counted

// MouseSettings::sensitivity: how far the mouse may move before the show
// ends; kSensitivityIgnore never ends it by movement (interactive).
inline constexpr int32_t kSensitivityHigh = 0;
inline constexpr int32_t kSensitivityNormal = 1;
inline constexpr int32_t kSensitivityLow = 2;
inline constexpr int32_t kSensitivityIgnore = 3;

// MouseSettings::buttonClicks.
inline constexpr int32_t kClicksDismiss = 0;
inline constexpr int32_t kClicksIgnored = 1;

static_assert(sizeof(DisplaySettings) == 16);
static_assert(offsetof(DisplaySettings, delayUnit) == 4);
static_assert(offsetof(DisplaySettings, order) == 8);
static_assert(offsetof(DisplaySettings, mute) == 12);

static_assert(sizeof(ImageSettings) == 32);
static_assert(offsetof(ImageSettings, resample) == 4);
static_assert(offsetof(ImageSettings, sharpen) == 8);
static_assert(offsetof(ImageSettings, alignment) == 12);
static_assert(offsetof(ImageSettings, backgroundStyle) == 16);
static_assert(offsetof(ImageSettings, backgroundColour) == 20);
static_assert(offsetof(ImageSettings, palette) == 24);
static_assert(offsetof(ImageSettings, transitionPriority) == 28);

static_assert(sizeof(CaptionSettings) == 104);
static_assert(offsetof(CaptionSettings, faceName) == 4);
static_assert(offsetof(CaptionSettings, size) == 84);
static_assert(offsetof(CaptionSettings, bold) == 88);
static_assert(offsetof(CaptionSettings, italic) == 92);
static_assert(offsetof(CaptionSettings, colour) == 96);
static_assert(offsetof(CaptionSettings, shadowColour) == 100);

static_assert(sizeof(VideoSettings) == 16);
static_assert(offsetof(VideoSettings, reserved) == 4);
static_assert(offsetof(VideoSettings, rate) == 8);

static_assert(sizeof(AnimationSettings) == 4);

static_assert(sizeof(AudioSettings) == 12);
static_assert(offsetof(AudioSettings, delayUnit) == 4);
static_assert(offsetof(AudioSettings, order) == 8);

static_assert(sizeof(MouseSettings) == 8);
static_assert(offsetof(MouseSettings, buttonClicks) == 4);

static_assert(sizeof(EffectList) == 2856);

// Everything the user can set. Value-initialise it ({}) for the all-zero state
// that a store without default records gives.
struct SaverSettings {
    DisplaySettings display;
    ImageSettings images;
    CaptionSettings captions;
    VideoSettings videos;
    AnimationSettings animations;
    AudioSettings audio;
    MouseSettings mouse;
    EffectList effects;
    // How the show uses several monitors (0 every monitor its own pictures, 1
    // one picture across all, 2 the same picture on each, 3 the primary only).
    // Not one of the eight blocks: it has a record and a profile value of its
    // own, which engines that know only the blocks pass over.
    int32_t monitors;
    // How a still picture moves during its hold (MotionStyle: 0 None, 1 Gentle,
    // 2 Lively); beside the blocks like monitors. Unknown values read as None.
    int32_t motion;
    // Non-zero: the bars beside a picture are a blurred copy of it
    // (backgroundChoice); beside the blocks like monitors.
    int32_t backgroundBlur;
    // What keys do during the show (kKeysAnyKeyEnds, kKeysArrowsStep,
    // kKeysArrowsAndMore); beside the blocks. Unknown values read as any key ends.
    int32_t keys;
};

// The monitors setting's record in group "settings" (4 bytes) and its value
// in the profile's "Options" section (an integer).
inline constexpr const char* kMonitorsRecordName = "default.monitors";
inline constexpr const char* kMonitorsProfileName = "Monitors";

// The motion setting's record in group "settings" (4 bytes) and its value in
// the profile's "Options" section (an integer).
inline constexpr const char* kMotionRecordName = "default.motion";
inline constexpr const char* kMotionProfileName = "Motion";
// Its values: the Options page's "None", "Gentle" and "Lively".
inline constexpr int32_t kMotionNone = 0;
inline constexpr int32_t kMotionGentle = 1;
inline constexpr int32_t kMotionLively = 2;
enum class MotionStyle : int32_t {
    None = kMotionNone,
    Gentle = kMotionGentle,
    Lively = kMotionLively
};

// ImageSettings::backgroundStyle as stored: an engine that knows only these
// two takes any non-zero value for the eyedrop.
inline constexpr int32_t kBackgroundCustomColour = 0;
inline constexpr int32_t kBackgroundEyedrop = 1;
// The Options page's third "Background Style", "Blurred Picture": stored as
// the eyedrop (what an engine without it shows instead) with backgroundBlur
// set, in its record in group "settings" (4 bytes) and its value in the
// profile's "Options" section (an integer).
inline constexpr int32_t kBackgroundBlurred = 2;
inline constexpr const char* kBackgroundRecordName = "default.background";
inline constexpr const char* kBackgroundBlurProfileName = "BackgroundBlur";
inline constexpr int32_t kBackgroundBlurOff = 0;
inline constexpr int32_t kBackgroundBlurOn = 1;
// The background style a picture is shown with, as the Options page lists
// it: the stored style, kBackgroundBlurred where the eyedrop is stored with
// the blur on (a custom colour chosen since, by an engine that keeps no blur,
// stays the choice), and kBackgroundNoChoice for any other stored value (one
// that no choice of the page stands for; the show takes it for the eyedrop).
inline constexpr int32_t kBackgroundNoChoice = -1;
constexpr int32_t backgroundChoice(int32_t backgroundStyle, int32_t backgroundBlur) {
    if (backgroundStyle == kBackgroundCustomColour)
        return kBackgroundCustomColour;
    if (backgroundStyle != kBackgroundEyedrop)
        return kBackgroundNoChoice;
    return backgroundBlur != kBackgroundBlurOff ? kBackgroundBlurred : kBackgroundEyedrop;
}
// Stores a background style chosen on the Options page.
constexpr void storeBackgroundChoice(int32_t choice, int32_t& backgroundStyle,
                                     int32_t& backgroundBlur) {
    const bool blurred = choice == kBackgroundBlurred;
    backgroundStyle = blurred ? kBackgroundEyedrop : choice;
    backgroundBlur = blurred ? kBackgroundBlurOn : kBackgroundBlurOff;
}
// The keys setting's record in group "settings" (4 bytes) and its value in
// the profile's "Options" section (an integer).
inline constexpr const char* kKeysRecordName = "default.keys";
inline constexpr const char* kKeysProfileName = "Keys";
// Its values: the Options page's "Any key ends the show", "Arrow keys step
// through the pictures" and "Arrow keys and more".
inline constexpr int32_t kKeysAnyKeyEnds = 0;
inline constexpr int32_t kKeysArrowsStep = 1;
inline constexpr int32_t kKeysArrowsAndMore = 2;

// One block of SaverSettings with the names it has in the content store (group
// "settings") and in the profile (section "Options").
struct SettingsBlockInfo {
    const char* recordName;  // e.g. "default.display"
    const char* profileName; // e.g. "Display"
    size_t offset;           // within SaverSettings
    size_t size;
};

// The eight blocks in the order in which store and profile are read: display,
// images, captions, videos, animations, audio, mouse, effects.
inline constexpr SettingsBlockInfo kSettingsBlocks[] = {
    {"default.display", "Display", offsetof(SaverSettings, display), sizeof(DisplaySettings)},
    {"default.images", "Images", offsetof(SaverSettings, images), sizeof(ImageSettings)},
    {"default.captions", "Captions", offsetof(SaverSettings, captions), sizeof(CaptionSettings)},
    {"default.videos", "Videos", offsetof(SaverSettings, videos), sizeof(VideoSettings)},
    {"default.animations", "Animations", offsetof(SaverSettings, animations),
     sizeof(AnimationSettings)},
    {"default.audio", "BackgroundAudio", offsetof(SaverSettings, audio), sizeof(AudioSettings)},
    {"default.mouse", "Mouse", offsetof(SaverSettings, mouse), sizeof(MouseSettings)},
    {"default.effects", "Effects", offsetof(SaverSettings, effects), sizeof(EffectList)},
};

inline void* blockData(SaverSettings& s, const SettingsBlockInfo& block) {
    return reinterpret_cast<unsigned char*>(&s) + block.offset;
}
inline const void* blockData(const SaverSettings& s, const SettingsBlockInfo& block) {
    return reinterpret_cast<const unsigned char*>(&s) + block.offset;
}

// Puts a zero in the last byte of every text field (the caption face name and
// the effect names). Blocks come from content stores and the registry, and a
// field filled to the brim would otherwise run into the next field for any
// reader that expects the terminator.
void terminateTextFields(SaverSettings& settings);
