/*
 * Builds the default list of transitions and the author's default saver settings. Each row of the
 * fixed table below is copied, in table order, into an EffectList, and every entry is switched on.
 * defaultAuthorSettings places that list beside its defaults for display, pictures, captions,
 * videos, audio and the mouse. The static_assert ties the number of table rows to kEffectCount.
 */
#include "tools/kestrel-pack/manifest.h"

namespace {

// Transition kinds by number.
enum Kind : int32_t {
    // Values count up from 0 in the order declared, so kCut is 0 and kSpiralOut is 21. These
    // numbers are copied into each entry's type, so moving or inserting a name changes the stored
    // values.
    kCut,
    kWipeRight,
    kWipeLeft,
    kWipeDown,
    kWipeUp,
    kDissolve,
    kRandomWipeRight,
    kRandomWipeLeft,
    kRandomWipeDown,
    kRandomWipeUp,
    kVerticalBlinds,
    kHorizontalBlinds,
    kRandomColumns,
    kRandomRows,
    kSlideFromLeft,
    kSlideFromRight,
    kSlideFromTop,
    kSlideFromBottom,
    kBoxIn,
    kBoxOut,
    kSpiralIn,
    kSpiralOut,
};

// One row of the default table; defaultEffectList copies each field into the matching
// TransitionEffect field.
struct EffectSpec {
    int32_t type;
    const char* name;
    int32_t stepDelay; // ms after each frame
    int32_t blockSize; // pixels
};

// Block sizes keep a full-screen transition between roughly 15 and 130 frames:
// strips of 16 to 48 pixels for wipes and slides, cells of 8 to 64 for the
// scattered kinds, 16 to 48 steps for blinds, and large blocks for spirals,
// whose frame count grows with the square of the screen over the block.
const EffectSpec kDefaultEffects[] = {
    {kCut, "Cut", 0, 1},
    {kWipeRight, "Wipe Right", 5, 16},
    {kWipeRight, "Wipe Right (Fast)", 0, 48},
    {kWipeLeft, "Wipe Left", 5, 16},
    {kWipeLeft, "Wipe Left (Fast)", 0, 48},
    {kWipeDown, "Wipe Down", 5, 16},
    {kWipeDown, "Wipe Down (Fast)", 0, 48},
    {kWipeUp, "Wipe Up", 5, 16},
    {kWipeUp, "Wipe Up (Fast)", 0, 48},
    {kDissolve, "Dissolve (Fine)", 0, 8},
    {kDissolve, "Dissolve", 0, 16},
    {kDissolve, "Dissolve (Blocks)", 5, 32},
    {kDissolve, "Dissolve (Large Blocks)", 10, 64},
    {kRandomWipeRight, "Random Wipe Right", 0, 16},
    {kRandomWipeRight, "Random Wipe Right (Blocks)", 5, 32},
    {kRandomWipeLeft, "Random Wipe Left", 0, 16},
    {kRandomWipeLeft, "Random Wipe Left (Blocks)", 5, 32},
    {kRandomWipeDown, "Random Wipe Down", 0, 16},
    {kRandomWipeDown, "Random Wipe Down (Blocks)", 5, 32},
    {kRandomWipeUp, "Random Wipe Up", 0, 16},
    {kRandomWipeUp, "Random Wipe Up (Blocks)", 5, 32},
    {kVerticalBlinds, "Vertical Blinds (Fine)", 20, 8},
    {kVerticalBlinds, "Vertical Blinds", 15, 16},
    {kVerticalBlinds, "Vertical Blinds (Wide)", 5, 48},
    {kHorizontalBlinds, "Horizontal Blinds (Fine)", 20, 8},
    {kHorizontalBlinds, "Horizontal Blinds", 15, 16},
    {kHorizontalBlinds, "Horizontal Blinds (Wide)", 5, 48},
    {kRandomColumns, "Random Columns", 5, 8},
    {kRandomColumns, "Random Columns (Wide)", 10, 32},
    {kRandomRows, "Random Rows", 5, 8},
    {kRandomRows, "Random Rows (Wide)", 10, 32},
    {kSlideFromLeft, "Slide In From Left", 5, 16},
    {kSlideFromLeft, "Slide In From Left (Fast)", 0, 48},
    {kSlideFromRight, "Slide In From Right", 5, 16},
    {kSlideFromRight, "Slide In From Right (Fast)", 0, 48},
    {kSlideFromTop, "Slide In From Top", 5, 16},
    {kSlideFromTop, "Slide In From Top (Fast)", 0, 48},
    {kSlideFromBottom, "Slide In From Bottom", 5, 16},
    {kSlideFromBottom, "Slide In From Bottom (Fast)", 0, 48},
    {kBoxIn, "Box In (Fine)", 5, 8},
    {kBoxIn, "Box In", 10, 16},
    {kBoxIn, "Box In (Wide)", 15, 32},
    {kBoxOut, "Box Out (Fine)", 5, 8},
    {kBoxOut, "Box Out", 10, 16},
    {kBoxOut, "Box Out (Wide)", 15, 32},
    {kSpiralIn, "Spiral In (Fine)", 0, 32},
    {kSpiralIn, "Spiral In", 5, 48},
    {kSpiralIn, "Spiral In (Large)", 10, 64},
    {kSpiralOut, "Spiral Out (Fine)", 0, 32},
    {kSpiralOut, "Spiral Out", 5, 48},
    {kSpiralOut, "Spiral Out (Large)", 10, 64},
};
// The loop fills list.entries by table index, so adding a row also means raising kEffectCount, or
// the build stops here.
static_assert(std::size(kDefaultEffects) == kEffectCount);

// The top byte is zero and the lower three bytes are all set.
constexpr uint32_t kWhite = 0x00FFFFFF;

} // namespace

// list{} zeroes every entry first, then entry i is filled from table row i. For example, entry 2
// becomes "Wipe Right (Fast)" with no delay and 48-pixel strips.
EffectList defaultEffectList() {
    EffectList list{};
    for (size_t i = 0; i < std::size(kDefaultEffects); ++i) {
        const EffectSpec& spec = kDefaultEffects[i];
        TransitionEffect& e = list.entries[i];
        e.type = spec.type;
        setFieldText(e.name, spec.name);
        e.stepDelay = spec.stepDelay;
        e.blockSize = spec.blockSize;
        // Every default transition starts enabled.
        e.enabled = 1;
    }
    return list;
}

// s{} zeroes every field that is not set below.
SaverSettings defaultAuthorSettings() {
    SaverSettings s{};
    // Braced values fill the fields in the order they are declared, so reordering those fields
    // changes what each number sets.
    s.display = {10, 0, kOrderRandom, 0};
    s.images.size = 1;     // Fit to screen
    s.images.resample = 2; // Interpolation
    s.images.alignment = kAlignmentCenterMiddle;
    s.images.transitionPriority = 1;
    s.captions.location = kCaptionBottomMiddle;
    setFieldText(s.captions.faceName, "Arial");
    s.captions.size = 14;
    s.captions.colour = kWhite;
    s.videos.size = 4; // Fit to Screen
    s.videos.rate = 1.0;
    s.audio = {0, 0, kOrderRandom};
    s.mouse = {kSensitivityNormal, kClicksDismiss};
    // The whole default transition table is stored as part of the author's defaults.
    s.effects = defaultEffectList();
    return s;
}
