#pragma once
// The options of the Options page as one data table: category, label, help
// text, choices with their stored values, when the option is shown, and where
// its value lives. The option's position in the table is its AllowFlags index.
// The Options page and the tests read the same table. Portable: no <windows.h>.
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct AllowFlags;
struct ContentInfo;

enum class OptionId : int {
    GeneralDelay = 0,
    GeneralOrder,
    GeneralMute,
    ImageSize,
    ImageResample,
    ImageAlignment,
    ImageSharpen,
    ImageBackgroundStyle,
    ImageBackgroundColour,
    ImagePalette,
    CaptionLocation,
    CaptionFontName,
    CaptionFontSize,
    CaptionFontStyle,
    CaptionFontColour,
    CaptionShadowColour,
    VideoSize,
    VideoRate,
    AnimationSize,
    AudioDelay,
    AudioOrder,
    MouseSensitivity,
    MouseButtonClicks,
    // Beyond the allow flags: the author cannot hide it; it is shown when
    // more than one monitor is present.
    GeneralMonitors,
    // How still pictures move during their hold: shown where the author lets
    // the user choose how pictures are shown (an Images option is allowed).
    GeneralMotion,
    // What keys do during the show: shown, like Motion, where the author lets
    // the user choose how pictures are shown.
    GeneralKeys,
};

// The table's rows: the options with an allow flag, then the monitors,
// motion and keys options.
inline constexpr int kOptionTableSize = kOptionCount + 3;

enum class OptionCategory : int { General, Images, Captions, Videos, Animations, Audio, Mouse };
inline constexpr int kOptionCategoryCount = 7;

// How the option is edited.
enum class OptionKind {
    List,   // drop-down list of the choices
    Delay,  // pair of lists: "0" to "60", and the unit choices
    Colour, // colour editor
    Font,   // installed fonts, matched by face name
};

// Beyond its allow flag, what the option needs to be shown.
enum class ShownWhen {
    Allowed,
    MoreThanTwoItems, // itemCount above 2
    VideosOrAudio,    // the content has videos or background audio
    Not256Colours,    // the display is not in 256-colour mode
    In256Colours,     // the display is in 256-colour mode
    SeveralMonitors,  // more than one monitor is present
    ImagesAllowed,    // images, an Images option allowed, not in 256-colour mode
    HasPictures,      // images, an Images option allowed (any display)
};

// One choice. `value` is the stored integer; for the video rate it is unused
// and `rate` holds the stored number; for the font style `value` packs the two
// flags as bold * 2 + italic.
struct OptionChoice {
    std::string_view text;
    int32_t value;
    double rate = 0.0;
};

struct OptionDef {
    OptionId id;
    OptionCategory category;
    std::string_view label;
    std::string_view help;
    OptionKind kind;
    ShownWhen shownWhen;
    std::span<const OptionChoice> choices; // for Delay: the unit choices
};

// The options in table order (index = OptionId = AllowFlags index for the
// first kOptionCount).
std::span<const OptionDef> optionTable();
const OptionDef& optionDef(OptionId id);

// Category texts: "General", "Images", "Captions", "Videos", "Animations",
// "Background Audio", "Mouse".
std::string_view categoryName(OptionCategory category);

// What decides which rows the Options page shows.
struct OptionContext {
    const ContentInfo* content;
    uint32_t itemCount;
    const AllowFlags* allow;
    bool display256Colours; // bits per pixel times planes equals 8
    uint32_t monitorCount = 1;
};

bool optionAllowed(const OptionContext& context, OptionId id);
// The option's own condition (allow flag, item count, content, display depth).
// Whether its category is shown at all is categoryShown.
bool optionShown(const OptionContext& context, OptionId id);
bool categoryShown(const OptionContext& context, OptionCategory category);

// One row of the grid: a category (option is empty) or an option under it.
struct OptionRow {
    bool isCategory;
    OptionCategory category; // for the closing category: General, but unnamed
    OptionId option;         // meaningful when !isCategory
    bool closing;            // the unnamed category without options that ends the list
};

// The rows in the order the grid shows them, ending with the unnamed closing
// category.
std::vector<OptionRow> visibleOptionRows(const OptionContext& context);

// Enable rules: an option is greyed while its controlling option holds a given
// stored value.
struct EnableRule {
    OptionId controlled;
    OptionId controller;
    int32_t disablingValue;
};
std::span<const EnableRule> enableRules();

// The stored integer of a list option (for Font Style: bold * 2 + italic; for
// the video rate and the colours and font name: 0).
int32_t storedOptionValue(const SaverSettings& settings, OptionId id);

// Whether the option is editable given the controlling options' values; the
// lookup returns an option's current stored value (from the blocks when the page
// opens, from the grid's selections while the user edits).
template <class ValueOf> bool optionEnabled(OptionId id, ValueOf valueOf) {
    for (const EnableRule& rule : enableRules())
        if (rule.controlled == id && valueOf(rule.controller) == rule.disablingValue)
            return false;
    return true;
}

inline bool optionEnabled(OptionId id, const SaverSettings& settings) {
    return optionEnabled(id, [&](OptionId c) { return storedOptionValue(settings, c); });
}
