/*
 * Describes every option on the Options page as one constant table, with its choices and the rules
 * that grey one option on another's value. Callers read the table through optionTable and
 * optionDef. optionAllowed checks the author's allow flags, optionShown adds each option's own
 * condition, and categoryShown decides whether a heading appears at all. visibleOptionRows
 * combines these into the rows the grid shows. storedOptionValue maps the saved settings to the
 * choice values, which lets optionEnabled apply kEnableRules.
 */
#include "engine/settings/option_table.h"

#include "engine/records/catalogue_records.h"

#include <array>

namespace {

using C = OptionChoice;

// Both delay options, general and audio, use this unit list.
constexpr C kDelayUnits[] = {{"Seconds", 0}, {"Minutes", 1}};
constexpr C kOrder[] = {{"Random", kOrderRandom}, {"Sequential", kOrderSequential}};
// storedOptionValue turns any nonzero mute into 1 so that it matches "Yes".
constexpr C kMute[] = {{"Yes", 1}, {"No", 0}};
constexpr C kImageSize[] = {{"Original", 0},      {"Fit to screen", 1}, {"90% of screen", 2},
                            {"80% of screen", 3}, {"70% of screen", 4}, {"60% of screen", 5},
                            {"50% of screen", 6}, {"Tile to screen", 7}};
constexpr C kResample[] = {{"None", 0}, {"Nearest Neighbor", 1}, {"Interpolation", 2}};
constexpr C kAlignment[] = {{"Random", kAlignmentRandom},
                            {"Top Left", kAlignmentTopLeft},
                            {"Top Middle", kAlignmentTopMiddle},
                            {"Top Right", kAlignmentTopRight},
                            {"Center Left", kAlignmentCenterLeft},
                            {"Center Middle", kAlignmentCenterMiddle},
                            {"Center Right", kAlignmentCenterRight},
                            {"Bottom Left", kAlignmentBottomLeft},
                            {"Bottom Middle", kAlignmentBottomMiddle},
                            {"Bottom Right", kAlignmentBottomRight}};
constexpr C kSharpen[] = {{"None", 0},   {"Very Strong", 1},  {"Strong", 2}, {"Medium Plus", 3},
                          {"Medium", 4}, {"Medium Minus", 5}, {"Weak", 6},   {"Very Weak", 7}};
constexpr C kBackgroundStyle[] = {{"Custom Color", kBackgroundCustomColour},
                                  {"Random Eyedrop", kBackgroundEyedrop},
                                  {"Blurred Picture", kBackgroundBlurred}};
constexpr C kPalette[] = {{"Optimized", kPaletteOptimized}, {"Uniform", kPaletteUniform}};
constexpr C kLocation[] = {{"(None)", kCaptionNone},
                           {"Top Left", kCaptionTopLeft},
                           {"Top Middle", kCaptionTopMiddle},
                           {"Top Right", kCaptionTopRight},
                           {"Bottom Left", kCaptionBottomLeft},
                           {"Bottom Middle", kCaptionBottomMiddle},
                           {"Bottom Right", kCaptionBottomRight}};
// Each size's value is its own point number, not its position in the list.
constexpr C kFontSize[] = {{"8", 8},   {"10", 10}, {"11", 11}, {"12", 12}, {"13", 13}, {"14", 14},
                           {"16", 16}, {"18", 18}, {"20", 20}, {"22", 22}, {"24", 24}, {"26", 26},
                           {"28", 28}, {"36", 36}, {"48", 48}, {"72", 72}};
// The values pack bold * 2 + italic, which is what storedOptionValue builds from the two flags.
constexpr C kFontStyle[] = {{"Regular", 0}, {"Italic", 1}, {"Bold", 2}, {"Bold Italic", 3}};
// There is no value 3, so from "Fit to Screen" onward a choice's position in the list and its
// stored value differ.
constexpr C kVideoSize[] = {{"Original", 0},      {"Half Size", 1},   {"Double Size", 2},
                            {"Fit to Screen", 4}, {"1/16 Screen", 5}, {"1/4 Screen", 6},
                            {"1/2 Screen", 7}};
// Every value is 0, and the rate field holds the multiplier, so the rate choice is found by rate,
// not by value.
constexpr C kVideoRate[] = {
    {"Original", 0, 1.0}, {"200%", 0, 2.0}, {"150%", 0, 1.5}, {"90%", 0, 0.9}, {"75%", 0, 0.75},
    {"50%", 0, 0.5},      {"25%", 0, 0.25}, {"10%", 0, 0.1},  {"5%", 0, 0.05}, {"1%", 0, 0.01}};
constexpr C kAnimationSize[] = {{"Original", 0}, {"Full Screen", 1}};
constexpr C kSensitivity[] = {{"High", kSensitivityHigh},
                              {"Normal", kSensitivityNormal},
                              {"Low", kSensitivityLow},
                              {"Ignore (allow interactive)", kSensitivityIgnore}};
// The stored values are the positions 0 to 3, which is the range storedOptionValue accepts.
constexpr C kMonitors[] = {{"Each its own pictures", 0},
                           {"One picture across all", 1},
                           {"Same picture on each", 2},
                           {"Primary monitor only", 3}};
constexpr C kMotion[] = {
    {"None", kMotionNone}, {"Gentle", kMotionGentle}, {"Lively", kMotionLively}};
constexpr C kKeys[] = {{"Any key ends the show", kKeysAnyKeyEnds},
                       {"Arrow keys step through the pictures", kKeysArrowsStep},
                       {"Arrow keys and more", kKeysArrowsAndMore}};
constexpr C kClicks[] = {{"Dismiss screen saver", kClicksDismiss},
                         {"Ignore (allow interactive)", kClicksIgnored}};

using Id = OptionId;
using Cat = OptionCategory;
using K = OptionKind;
using W = ShownWhen;

// Rows must stay in OptionId order, because optionDef and the allow-flag lookup index this array
// by id. The options with no list of choices pass an empty span.
const OptionDef kOptions[] = {
    {Id::GeneralDelay, Cat::General, "Delay between",
     "Set the time delay between one image, video, or animation and the next, in minutes or "
     "seconds.",
     K::Delay, W::Allowed, kDelayUnits},
    {Id::GeneralOrder, Cat::General, "Order",
     "Choose whether to display content in random or sequential order.", K::List,
     W::MoreThanTwoItems, kOrder},
    {Id::GeneralMute, Cat::General, "Mute", "Choose whether to mute or play audio.", K::List,
     W::VideosOrAudio, kMute},
    {Id::ImageSize, Cat::Images, "Size",
     "Choose from original size, fit to screen, or a percentage of screen size.", K::List,
     W::Allowed, kImageSize},
    {Id::ImageResample, Cat::Images, "Resample",
     "Choose a resampling method, or none. (Note: resampled images are higher quality, but may "
     "take longer to display on older machines.)",
     K::List, W::Allowed, kResample},
    {Id::ImageAlignment, Cat::Images, "Alignment", "Set how to align images on the screen.",
     K::List, W::Allowed, kAlignment},
    {Id::ImageSharpen, Cat::Images, "Sharpen",
     "Choose whether to sharpen images at run-time. (Note: sharpening may slow down image "
     "display on older machines.)",
     K::List, W::Allowed, kSharpen},
    {Id::ImageBackgroundStyle, Cat::Images, "Background Style",
     "Choose from Custom Color, Random Eyedrop, which sets a background color based on the "
     "colors in the image, or Blurred Picture, which fills the background with a darkened, "
     "blurred copy of the image.",
     K::List, W::Not256Colours, kBackgroundStyle},
    {Id::ImageBackgroundColour,
     Cat::Images,
     "Custom Background Color",
     "Select a custom background color.",
     K::Colour,
     W::Not256Colours,
     {}},
    {Id::ImagePalette, Cat::Images, "Palette",
     "Choose an Optimized or Uniform palette.  In 256-color mode, Optimized will look better but "
     "there will be a brief color-flash between images.",
     K::List, W::In256Colours, kPalette},
    {Id::CaptionLocation, Cat::Captions, "Location",
     "Set where to place the caption on the screen.", K::List, W::Allowed, kLocation},
    {Id::CaptionFontName,
     Cat::Captions,
     "Font Name",
     "Choose the font to use for your captions.",
     K::Font,
     W::Allowed,
     {}},
    {Id::CaptionFontSize, Cat::Captions, "Font Size", "Set caption font size.", K::List, W::Allowed,
     kFontSize},
    {Id::CaptionFontStyle, Cat::Captions, "Font Style",
     "Set caption font style: regular, italic, bold, or bold italic.", K::List, W::Allowed,
     kFontStyle},
    {Id::CaptionFontColour,
     Cat::Captions,
     "Font Color",
     "Select a font color.",
     K::Colour,
     W::Allowed,
     {}},
    {Id::CaptionShadowColour,
     Cat::Captions,
     "Font Shadow Color",
     "Select a font shadow color.",
     K::Colour,
     W::Allowed,
     {}},
    {Id::VideoSize, Cat::Videos, "Size",
     "Choose from original size, fit to screen, or a fraction of screen size.", K::List, W::Allowed,
     kVideoSize},
    {Id::VideoRate, Cat::Videos, "Rate", "Choose from original rate, or a percentage from 1-200.",
     K::List, W::Allowed, kVideoRate},
    {Id::AnimationSize, Cat::Animations, "Size", "Choose from original size or full screen.",
     K::List, W::Allowed, kAnimationSize},
    {Id::AudioDelay, Cat::Audio, "Delay between",
     "Set the time delay between one audio file and the next, in minutes or seconds.", K::Delay,
     W::Allowed, kDelayUnits},
    {Id::AudioOrder, Cat::Audio, "Order",
     "Choose whether to play audio files in random or sequential order.", K::List, W::Allowed,
     kOrder},
    {Id::MouseSensitivity, Cat::Mouse, "Sensitivity",
     "Select High, Normal, Low, or Ignore mouse movements (screen saver will only be "
     "interruptible by the keyboard).",
     K::List, W::Allowed, kSensitivity},
    {Id::MouseButtonClicks, Cat::Mouse, "Button Clicks",
     "Select if button clicks should dismiss the screen saver.", K::List, W::Allowed, kClicks},
    {Id::GeneralMonitors, Cat::General, "Monitors",
     "Choose how the show uses several monitors: each monitor its own pictures, one picture "
     "across all monitors, the same picture on each, or the primary monitor only with the "
     "others black.",
     K::List, W::SeveralMonitors, kMonitors},
    {Id::GeneralMotion, Cat::General, "Motion",
     "Choose whether pictures stay still or slowly pan and zoom while they are shown: gently, "
     "or livelier.",
     K::List, W::ImagesAllowed, kMotion},
    {Id::GeneralKeys, Cat::General, "Keys",
     "Choose whether any key ends the show, or the arrow keys step back and forth through the "
     "pictures; with \"and more\", Space also pauses, H never shows the picture again and E "
     "opens its folder. Escape always ends the show.",
     K::List, W::HasPictures, kKeys},
};
// The table has 26 rows, so kOptionCount is 23, and the last three rows are the options without an
// allow flag.
static_assert(std::size(kOptions) == kOptionTableSize);

// Indexed by OptionCategory, so the order must follow that enum.
constexpr std::string_view kCategoryNames[kOptionCategoryCount] = {
    "General", "Images", "Captions", "Videos", "Animations", "Background Audio", "Mouse"};

// An option greyed for several values has one rule per value: Custom Background Color is greyed
// under either Random Eyedrop or Blurred Picture. Resample is greyed while Size is 0 (Original).
const EnableRule kEnableRules[] = {
    {Id::ImageResample, Id::ImageSize, 0},
    {Id::ImageBackgroundColour, Id::ImageBackgroundStyle, kBackgroundEyedrop},
    {Id::ImageBackgroundColour, Id::ImageBackgroundStyle, kBackgroundBlurred},
    {Id::CaptionFontName, Id::CaptionLocation, kCaptionNone},
    {Id::CaptionFontSize, Id::CaptionLocation, kCaptionNone},
    {Id::CaptionFontStyle, Id::CaptionLocation, kCaptionNone},
    {Id::CaptionFontColour, Id::CaptionLocation, kCaptionNone},
    {Id::CaptionShadowColour, Id::CaptionLocation, kCaptionNone},
};

int index(OptionId id) {
    return static_cast<int>(id);
}

// The range is inclusive and relies on the enum's order: ImageSize to ImagePalette covers ids 3 to
// 9, seven options.
bool anyAllowed(const OptionContext& c, OptionId first, OptionId last) {
    for (int i = index(first); i <= index(last); ++i)
        if (optionAllowed(c, static_cast<OptionId>(i)))
            return true;
    return false;
}

} // namespace

std::span<const OptionDef> optionTable() {
    return kOptions;
}

// The id is not range-checked; it must be one of the 26 ids.
const OptionDef& optionDef(OptionId id) {
    return kOptions[index(id)];
}

// Not range-checked either; the category must be one of the seven.
std::string_view categoryName(OptionCategory category) {
    return kCategoryNames[static_cast<int>(category)];
}

std::span<const EnableRule> enableRules() {
    return kEnableRules;
}

bool optionAllowed(const OptionContext& c, OptionId id) {
    int i = index(id);
    // These three ids lie past the allow flags. They are allowed whenever an allow block exists,
    // because the author has no flag to hide them.
    if (id == Id::GeneralMonitors || id == Id::GeneralMotion || id == Id::GeneralKeys)
        return c.allow != nullptr;
    // Without an allow block no option is allowed.
    return c.allow && i >= 0 && i < kOptionCount && c.allow->allowed[i] != 0;
}

bool optionShown(const OptionContext& c, OptionId id) {
    if (!optionAllowed(c, id))
        return false;
    // The allow check above comes first, so each case only adds its own condition.
    switch (optionDef(id).shownWhen) {
    case ShownWhen::Allowed:
        return true;
    case ShownWhen::MoreThanTwoItems:
        return c.itemCount > 2;
    case ShownWhen::VideosOrAudio:
        return c.content && (c.content->hasVideos != 0 || c.content->hasAudio != 0);
    case ShownWhen::Not256Colours:
        return !c.display256Colours;
    case ShownWhen::In256Colours:
        return c.display256Colours;
    case ShownWhen::SeveralMonitors:
        return c.monitorCount > 1;
    case ShownWhen::ImagesAllowed:
        // A 256-colour display keeps its pictures still: frames are drawn in 32 bits.
        return c.content && c.content->hasImages != 0 && !c.display256Colours &&
               anyAllowed(c, Id::ImageSize, Id::ImagePalette);
    case ShownWhen::HasPictures:
        // Beside Motion: where the author lets the user choose how pictures
        // are shown; elsewhere the store's default (any key ends) holds.
        return c.content && c.content->hasImages != 0 &&
               anyAllowed(c, Id::ImageSize, Id::ImagePalette);
    }
    // Reached only for a ShownWhen value outside the enum.
    return false;
}

bool categoryShown(const OptionContext& c, OptionCategory category) {
    // Missing content reads as an all-zero ContentInfo, so every category that needs content stays
    // hidden, while Mouse can still show.
    const ContentInfo none{};
    const ContentInfo& content = c.content ? *c.content : none;
    switch (category) {
    case OptionCategory::General:
        // Note the item test differs from the Order option's own (above 2): with
        // exactly two items and only Order allowed the category stands empty.
        return optionAllowed(c, Id::GeneralDelay) ||
               (optionAllowed(c, Id::GeneralOrder) && c.itemCount > 1) ||
               optionAllowed(c, Id::GeneralMute) || optionShown(c, Id::GeneralMonitors) ||
               optionShown(c, Id::GeneralMotion) || optionShown(c, Id::GeneralKeys);
    case OptionCategory::Images:
        // Decided before the display-depth conditions of its options.
        return content.hasImages != 0 && anyAllowed(c, Id::ImageSize, Id::ImagePalette);
    case OptionCategory::Captions:
        // Like Images, this needs pictures in the content, and then any of ids 10 to 15.
        return content.hasImages != 0 &&
               anyAllowed(c, Id::CaptionLocation, Id::CaptionShadowColour);
    case OptionCategory::Videos:
        return content.hasVideos != 0 && anyAllowed(c, Id::VideoSize, Id::VideoRate);
    case OptionCategory::Animations:
        return content.hasAnimations != 0 && optionAllowed(c, Id::AnimationSize);
    case OptionCategory::Audio:
        return content.hasAudio != 0 && anyAllowed(c, Id::AudioDelay, Id::AudioOrder);
    case OptionCategory::Mouse:
        // The only category that does not depend on the content.
        return anyAllowed(c, Id::MouseSensitivity, Id::MouseButtonClicks);
    }
    return false;
}

std::vector<OptionRow> visibleOptionRows(const OptionContext& c) {
    std::vector<OptionRow> rows;
    // Categories come in enum order and options in table order within each, so Monitors, Motion
    // and Keys follow Mute under General even though they sit last in the table.
    for (int cat = 0; cat < kOptionCategoryCount; ++cat) {
        auto category = static_cast<OptionCategory>(cat);
        if (!categoryShown(c, category))
            continue;
        // A heading row carries GeneralDelay only to fill the option field, which is not read for
        // headings.
        rows.push_back({true, category, Id::GeneralDelay, false});
        for (const OptionDef& def : kOptions)
            if (def.category == category && optionShown(c, def.id))
                rows.push_back({false, category, def.id, false});
    }
    // The closing row is added even when no category is shown, so the list always has at least one
    // row.
    rows.push_back({true, OptionCategory::General, Id::GeneralDelay, true});
    return rows;
}

int32_t storedOptionValue(const SaverSettings& s, OptionId id) {
    switch (id) {
    case Id::GeneralDelay:
        return s.display.delayUnit;
    case Id::GeneralOrder:
        return s.display.order;
    case Id::GeneralMute:
        return s.display.mute != 0 ? 1 : 0;
    case Id::ImageSize:
        return s.images.size;
    case Id::ImageResample:
        return s.images.resample;
    case Id::ImageAlignment:
        return s.images.alignment;
    case Id::ImageSharpen:
        return s.images.sharpen;
    case Id::ImageBackgroundStyle:
        // The background choice is derived from two settings rather than read from one field.
        return backgroundChoice(s.images.backgroundStyle, s.backgroundBlur);
    case Id::ImagePalette:
        return s.images.palette;
    case Id::CaptionLocation:
        return s.captions.location;
    case Id::CaptionFontSize:
        return s.captions.size;
    case Id::CaptionFontStyle:
        // Bold without italic gives 2 + 0 = 2, "Bold"; both flags give 3, "Bold Italic".
        return (s.captions.bold != 0 ? 2 : 0) + (s.captions.italic != 0 ? 1 : 0);
    case Id::VideoSize:
        return s.videos.size;
    case Id::AnimationSize:
        return s.animations.size;
    case Id::AudioDelay:
        return s.audio.delayUnit;
    case Id::AudioOrder:
        return s.audio.order;
    case Id::MouseSensitivity:
        return s.mouse.sensitivity;
    case Id::MouseButtonClicks:
        return s.mouse.buttonClicks;
    case Id::GeneralMonitors:
        // An unknown stored value stands for the default.
        return s.monitors >= 0 && s.monitors < static_cast<int32_t>(std::size(kMonitors))
                   ? s.monitors
                   : 0;
    case Id::GeneralMotion:
        // The same guard as Monitors: a stored motion of 5 is outside the three choices and reads
        // as 0.
        return s.motion >= 0 && s.motion < static_cast<int32_t>(std::size(kMotion)) ? s.motion : 0;
    case Id::GeneralKeys:
        return s.keys >= 0 && s.keys < static_cast<int32_t>(std::size(kKeys)) ? s.keys : 0;
    // Video rate, the colours and the font name have no stored integer here and read as 0.
    default:
        return 0;
    }
}
