/*
 * Tests the option table behind the Options grid. Rows are ordered by OptionId and carry a
 * category, a label, choice texts, stored values and help text; some stored values differ from the
 * choice's position. visibleOptionRows, optionShown and categoryShown use an OptionContext to
 * decide which category and option rows appear. The context holds the content kinds, item count,
 * allow flags, 256-colour flag and monitor count. optionEnabled greys options, judging from saved
 * settings or from the grid's live selections. storedOptionValue turns a setting into the choice
 * value the grid selects; out-of-range monitors, motion and keys values become 0.
 */
#include "engine/records/catalogue_records.h"
#include "engine/settings/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(OptionTable, IndexesTextsAndChoicesMatchTheTable) {
    auto table = optionTable();
    // The table has kOptionTableSize rows, and row i must carry id i, so an option's id and its
    // position agree.
    ASSERT_EQ(table.size(), static_cast<size_t>(kOptionTableSize));
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(static_cast<size_t>(table[i].id), i);

    struct Row {
        OptionId id;
        const char* category;
        const char* label;
        size_t choices;
        const char* first;
        const char* last;
    };
    // Each row checks the category name, label and choice count, plus the first and last choice
    // texts. A count of 0, as for the custom background colour, means the option has no choice
    // list.
    const Row rows[] = {
        {OptionId::GeneralDelay, "General", "Delay between", 2, "Seconds", "Minutes"},
        {OptionId::GeneralMute, "General", "Mute", 2, "Yes", "No"},
        {OptionId::ImageSize, "Images", "Size", 8, "Original", "Tile to screen"},
        {OptionId::ImageSharpen, "Images", "Sharpen", 8, "None", "Very Weak"},
        {OptionId::ImageAlignment, "Images", "Alignment", 10, "Random", "Bottom Right"},
        {OptionId::ImageBackgroundStyle, "Images", "Background Style", 3, "Custom Color",
         "Blurred Picture"},
        {OptionId::ImageBackgroundColour, "Images", "Custom Background Color", 0, "", ""},
        {OptionId::CaptionLocation, "Captions", "Location", 7, "(None)", "Bottom Right"},
        {OptionId::CaptionFontSize, "Captions", "Font Size", 16, "8", "72"},
        {OptionId::CaptionFontStyle, "Captions", "Font Style", 4, "Regular", "Bold Italic"},
        {OptionId::VideoSize, "Videos", "Size", 7, "Original", "1/2 Screen"},
        {OptionId::VideoRate, "Videos", "Rate", 10, "Original", "1%"},
        {OptionId::AudioDelay, "Background Audio", "Delay between", 2, "Seconds", "Minutes"},
        {OptionId::MouseSensitivity, "Mouse", "Sensitivity", 4, "High",
         "Ignore (allow interactive)"},
        {OptionId::MouseButtonClicks, "Mouse", "Button Clicks", 2, "Dismiss screen saver",
         "Ignore (allow interactive)"},
        {OptionId::GeneralMonitors, "General", "Monitors", 4, "Each its own pictures",
         "Primary monitor only"},
        {OptionId::GeneralMotion, "General", "Motion", 3, "None", "Lively"},
    };
    for (const Row& r : rows) {
        const OptionDef& def = optionDef(r.id);
        EXPECT_EQ(categoryName(def.category), r.category) << r.label;
        EXPECT_EQ(def.label, r.label);
        ASSERT_EQ(def.choices.size(), r.choices) << r.label;
        // front and back are only valid on a non-empty list, so they are compared only when there
        // are choices.
        if (r.choices) {
            EXPECT_EQ(def.choices.front().text, r.first);
            EXPECT_EQ(def.choices.back().text, r.last);
        }
    }
    // The named values are the integers the blocks store for these choices.
    const struct {
        OptionId id;
        const char* text;
        int32_t named;
        int32_t stored;
    } named[] = {
        {OptionId::GeneralOrder, "Random", kOrderRandom, 0},
        {OptionId::GeneralOrder, "Sequential", kOrderSequential, 1},
        {OptionId::AudioOrder, "Random", kOrderRandom, 0},
        {OptionId::AudioOrder, "Sequential", kOrderSequential, 1},
        {OptionId::ImageAlignment, "Random", kAlignmentRandom, 0},
        {OptionId::ImageAlignment, "Top Left", kAlignmentTopLeft, 1},
        {OptionId::ImageAlignment, "Center Middle", kAlignmentCenterMiddle, 5},
        {OptionId::ImageAlignment, "Bottom Right", kAlignmentBottomRight, 9},
        {OptionId::ImagePalette, "Optimized", kPaletteOptimized, 0},
        {OptionId::ImagePalette, "Uniform", kPaletteUniform, 1},
        {OptionId::CaptionLocation, "(None)", kCaptionNone, 0},
        {OptionId::CaptionLocation, "Top Left", kCaptionTopLeft, 1},
        {OptionId::CaptionLocation, "Bottom Middle", kCaptionBottomMiddle, 5},
        {OptionId::CaptionLocation, "Bottom Right", kCaptionBottomRight, 6},
        {OptionId::MouseSensitivity, "High", kSensitivityHigh, 0},
        {OptionId::MouseSensitivity, "Normal", kSensitivityNormal, 1},
        {OptionId::MouseSensitivity, "Low", kSensitivityLow, 2},
        {OptionId::MouseSensitivity, "Ignore (allow interactive)", kSensitivityIgnore, 3},
        {OptionId::MouseButtonClicks, "Dismiss screen saver", kClicksDismiss, 0},
        {OptionId::MouseButtonClicks, "Ignore (allow interactive)", kClicksIgnored, 1},
    };
    // Each named constant must equal the integer stored for its choice, and the table's choice
    // with that text must carry that same value.
    for (const auto& n : named) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(n.named, n.stored);
        // found stays -1000 when no choice has the text, and then it fails against the stored
        // value.
        int32_t found = -1000;
        for (const OptionChoice& choice : optionDef(n.id).choices)
            if (choice.text == n.text)
                found = choice.value;
        EXPECT_EQ(found, n.stored);
    }
    // The last caption location stores 6, and the count equals it, so the count leaves out (None)
    // at value 0.
    EXPECT_EQ(kCaptionLocationCount, kCaptionBottomRight);

    // Stored values that are not the position in the list.
    EXPECT_EQ(optionDef(OptionId::GeneralMute).choices[0].value, 1);
    // Mute's first choice, Yes, stores 1. Video Size's fourth choice stores 4 and Font Size's
    // seventh stores 16. Video Rate's ninth choice carries a rate of 0.05, which is compared
    // exactly.
    EXPECT_EQ(optionDef(OptionId::VideoSize).choices[3].value, 4);
    EXPECT_EQ(optionDef(OptionId::CaptionFontSize).choices[6].value, 16);
    EXPECT_EQ(optionDef(OptionId::VideoRate).choices[8].rate, 0.05);
    // The help text is compared character for character, including the two spaces after the first
    // sentence.
    EXPECT_EQ(optionDef(OptionId::ImagePalette).help,
              "Choose an Optimized or Uniform palette.  In 256-color mode, Optimized will look "
              "better but there will be a brief color-flash between images.");
}

// The grid's rows as text: categories by name, options indented, "<end>" for
// the unnamed closing category.
std::vector<std::string> rowsOf(const ContentInfo& content, uint32_t items,
                                const std::vector<int>& allowed, bool palette) {
    // Sets each listed allow index to 1. Every other flag stays 0 from value-initialisation.
    AllowFlags allow{};
    for (int i : allowed)
        allow.allowed[i] = 1;
    // The context points at content and allow, so both must outlive the call to visibleOptionRows
    // below.
    OptionContext c{&content, items, &allow, palette};
    std::vector<std::string> out;
    for (const OptionRow& r : visibleOptionRows(c)) {
        // closing is tested first, so the final row reads <end> whatever its other flags say.
        if (r.closing)
            out.push_back("<end>");
        else if (r.isCategory)
            out.push_back(std::string(categoryName(r.category)));
        else
            out.push_back("  " + std::string(optionDef(r.option).label));
    }
    return out;
}

// Every option index below kOptionCount, for cases that allow all options.
std::vector<int> all() {
    std::vector<int> v;
    for (int i = 0; i < kOptionCount; ++i)
        v.push_back(i);
    return v;
}

struct VisibilityCase {
    const char* what;
    ContentInfo content;
    uint32_t items;
    std::vector<int> allowed;
    bool palette;
    std::vector<std::string> rows;
};

TEST(OptionTable, VisibleRowsFollowContentItemsAllowFlagsAndDepth) {
    // images sets only the first ContentInfo field and videosOnly only the second. everything sets
    // the first four, and the three fields after those stay 0 in every case.
    const ContentInfo images{1, 0, 0, 0, 0, 0, 0};
    const ContentInfo everything{1, 1, 1, 1, 0, 0, 0};
    const ContentInfo videosOnly{0, 1, 0, 0, 0, 0, 0};
    // Every expected list ends with <end>. Two cases keep a category with no option under it:
    // Images when only index 7 is allowed on 256 colours, and General with two items when only
    // index 1 is allowed. With one item that General row is gone too, and three items show Order.
    const VisibilityCase cases[] = {
        {"nothing allowed", everything, 10, {}, false, {"<end>"}},
        {"images, true colour",
         images,
         3,
         all(),
         false,
         {"General",
          "  Delay between",
          "  Order",
          "  Motion",
          "  Keys",
          "Images",
          "  Size",
          "  Resample",
          "  Alignment",
          "  Sharpen",
          "  Background Style",
          "  Custom Background Color",
          "Captions",
          "  Location",
          "  Font Name",
          "  Font Size",
          "  Font Style",
          "  Font Color",
          "  Font Shadow Color",
          "Mouse",
          "  Sensitivity",
          "  Button Clicks",
          "<end>"}},
        {"256 colours swap palette and background",
         images,
         3,
         {3, 7, 8, 9},
         true,
         {"General", "  Keys", "Images", "  Size", "  Palette", "<end>"}},
        {"only background allowed on 256 colours: empty category",
         images,
         3,
         {7},
         true,
         {"General", "  Keys", "Images", "<end>"}},
        {"no still images: no Images or Captions",
         videosOnly,
         1,
         all(),
         false,
         {"General", "  Delay between", "  Mute", "Videos", "  Size", "  Rate", "Mouse",
          "  Sensitivity", "  Button Clicks", "<end>"}},
        {"everything",
         everything,
         1,
         {2, 16, 18, 19, 20},
         false,
         {"General", "  Mute", "Videos", "  Size", "Animations", "  Size", "Background Audio",
          "  Delay between", "  Order", "<end>"}},
        {"two items, only Order allowed: category without options",
         images,
         2,
         {1},
         false,
         {"General", "<end>"}},
        {"one item, only Order allowed", images, 1, {1}, false, {"<end>"}},
        {"three items, only Order allowed", images, 3, {1}, false, {"General", "  Order", "<end>"}},
        {"Mute needs videos or audio", images, 3, {2}, false, {"General", "<end>"}},
        {"audio allowed but no audio", images, 3, {19, 20}, false, {"<end>"}},
    };
    // Rows are compared as whole lists, so a missing, extra or misordered row fails the case.
    for (const VisibilityCase& c : cases)
        EXPECT_EQ(rowsOf(c.content, c.items, c.allowed, c.palette), c.rows) << c.what;
}

TEST(OptionTable, EnableRules) {
    struct Case {
        const char* what;
        void (*set)(SaverSettings&);
        std::vector<OptionId> disabled;
    };
    // The five caption font options are the ones disabled together when the caption location is 0.
    const std::vector<OptionId> fonts = {OptionId::CaptionFontName, OptionId::CaptionFontSize,
                                         OptionId::CaptionFontStyle, OptionId::CaptionFontColour,
                                         OptionId::CaptionShadowColour};
    // With every setting zero, image size 0 disables Resample and caption location 0 disables the
    // fonts.
    std::vector<OptionId> zeroDisabled = {OptionId::ImageResample};
    zeroDisabled.insert(zeroDisabled.end(), fonts.begin(), fonts.end());
    // Each case changes fields of a zeroed SaverSettings and lists, in table order, exactly the
    // options optionEnabled reports off. Background style exactly 1 disables the custom colour
    // whether the blur is on or off. Style 2, or style 0 with the blur on, leaves it enabled.
    const Case cases[] = {
        {"all zero: original size, no caption", [](SaverSettings&) {}, zeroDisabled},
        {"fit to screen, caption, eyedrop",
         [](SaverSettings& s) {
             s.images.size = 1;
             s.captions.location = 3;
             s.images.backgroundStyle = 1;
         },
         {OptionId::ImageBackgroundColour}},
        {"background style other than exactly 1",
         [](SaverSettings& s) {
             s.images.size = 2;
             s.captions.location = 1;
             s.images.backgroundStyle = 2;
         },
         {}},
        {"blurred picture: the eyedrop with the blur on",
         [](SaverSettings& s) {
             s.images.size = 2;
             s.captions.location = 1;
             s.images.backgroundStyle = 1;
             s.backgroundBlur = 1;
         },
         {OptionId::ImageBackgroundColour}},
        {"the blur on under a custom colour",
         [](SaverSettings& s) {
             s.images.size = 2;
             s.captions.location = 1;
             s.backgroundBlur = 1;
         },
         {}},
    };
    for (const Case& c : cases) {
        SaverSettings s{};
        c.set(s);
        std::vector<OptionId> disabled;
        for (const OptionDef& def : optionTable())
            if (!optionEnabled(def.id, s))
                disabled.push_back(def.id);
        EXPECT_EQ(disabled, c.disabled) << c.what;
    }
    // While the user edits, the grid's selections decide.
    auto locationNone = [](OptionId id) { return id == OptionId::CaptionLocation ? 0 : 1; };
    // The callable overload asks for each option's selected value. Here caption location 0
    // disables the font colour, while image size 1 keeps Resample enabled.
    EXPECT_FALSE(optionEnabled(OptionId::CaptionFontColour, locationNone));
    EXPECT_TRUE(optionEnabled(OptionId::ImageResample, locationNone));
    // The custom colour is for "Custom Color" only.
    for (const OptionChoice& c : optionDef(OptionId::ImageBackgroundStyle).choices) {
        // Only the background style choice whose value is kBackgroundCustomColour enables the
        // custom colour option.
        auto style = [&](OptionId id) {
            return id == OptionId::ImageBackgroundStyle ? c.value : 0;
        };
        EXPECT_EQ(optionEnabled(OptionId::ImageBackgroundColour, style),
                  c.value == kBackgroundCustomColour)
            << c.text;
    }
}

TEST(OptionTable, FontStyleValuePacksBoldAndItalic) {
    SaverSettings s{};
    // Nonzero bold and nonzero italic, here 1 and 7, together give 3, the Bold Italic position.
    s.captions.bold = 1;
    s.captions.italic = 7;
    EXPECT_EQ(storedOptionValue(s, OptionId::CaptionFontStyle), 3);
    EXPECT_EQ(optionDef(OptionId::CaptionFontStyle).choices[3].text, "Bold Italic");
    // A mute of -5 is stored as 1, the value of the Yes choice.
    s.display.mute = -5;
    EXPECT_EQ(storedOptionValue(s, OptionId::GeneralMute), 1);
}

TEST(OptionTable, MonitorsHasNoAllowFlagAndStoresItsPosition) {
    AllowFlags allow{};
    const ContentInfo images{1, 0, 0, 0, 0, 0, 0};
    // Shown with more than one monitor, whatever the allow flags say.
    OptionContext c{&images, 5, &allow, false, 1};
    // With one monitor, Monitors is hidden; with no option allowed, the General category goes with
    // it.
    EXPECT_FALSE(optionShown(c, OptionId::GeneralMonitors));
    EXPECT_FALSE(categoryShown(c, OptionCategory::General));
    // Two monitors show Monitors and General while every allow flag is still 0.
    c.monitorCount = 2;
    EXPECT_TRUE(optionShown(c, OptionId::GeneralMonitors));
    EXPECT_TRUE(categoryShown(c, OptionCategory::General));
    std::vector<std::string> rows;
    for (const OptionRow& r : visibleOptionRows(c))
        rows.push_back(r.closing      ? "<end>"
                       : r.isCategory ? std::string(categoryName(r.category))
                                      : std::string(optionDef(r.option).label));
    EXPECT_EQ(rows, (std::vector<std::string>{"General", "Monitors", "<end>"}));
    // Allowing index 0 adds Delay between ahead of Monitors.
    allow.allowed[0] = 1;
    rows.clear();
    for (const OptionRow& r : visibleOptionRows(c))
        if (!r.isCategory)
            rows.push_back(std::string(optionDef(r.option).label));
    EXPECT_EQ(rows, (std::vector<std::string>{"Delay between", "Monitors"}));
    // A null allow pointer hides Monitors even with two monitors.
    c.allow = nullptr;
    EXPECT_FALSE(optionShown(c, OptionId::GeneralMonitors));
    SaverSettings s{};
    // Values 0 to 3 are stored as themselves, and each matches the choice at that position.
    for (int32_t v = 0; v < 4; ++v) {
        s.monitors = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralMonitors), v);
        EXPECT_EQ(optionDef(OptionId::GeneralMonitors).choices[v].value, v);
    }
    // Anything outside 0 to 3 falls back to 0, the first choice.
    for (int32_t v : {4, -1, 1000}) {
        s.monitors = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralMonitors), 0) << v;
    }
}

TEST(OptionTable, MotionIsShownWithTheImagesOptionsAndStoresItsPosition) {
    AllowFlags allow{};
    ContentInfo content{1, 0, 0, 0, 0, 0, 0};
    OptionContext c{&content, 5, &allow, false, 1};
    // No Images option allowed: hidden, and the General category with it.
    EXPECT_FALSE(optionShown(c, OptionId::GeneralMotion));
    EXPECT_FALSE(categoryShown(c, OptionCategory::General));
    // One allowed Images option, Sharpen here, is enough to show Motion and the General category.
    allow.allowed[static_cast<int>(OptionId::ImageSharpen)] = 1;
    EXPECT_TRUE(optionShown(c, OptionId::GeneralMotion));
    EXPECT_TRUE(categoryShown(c, OptionCategory::General));
    std::vector<std::string> rows;
    for (const OptionRow& r : visibleOptionRows(c))
        if (!r.isCategory)
            rows.push_back(std::string(optionDef(r.option).label));
    // Motion and Keys come under General, before the allowed Images option.
    EXPECT_EQ(rows, (std::vector<std::string>{"Motion", "Keys", "Sharpen"}));
    // Motion also needs still images in the content, even with Sharpen allowed.
    content.hasImages = 0;
    EXPECT_FALSE(optionShown(c, OptionId::GeneralMotion));
    SaverSettings s{};
    for (int32_t v = 0; v < 3; ++v) {
        s.motion = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralMotion), v);
        EXPECT_EQ(optionDef(OptionId::GeneralMotion).choices[v].value, v);
    }
    // Anything outside 0 to 2 falls back to 0.
    for (int32_t v : {3, -1, 1000}) {
        s.motion = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralMotion), 0) << v;
    }
}

TEST(OptionTable, KeysIsShownWithPicturesAndStoresItsPosition) {
    AllowFlags allow{};
    ContentInfo content{1, 0, 0, 0, 0, 0, 0};
    OptionContext c{&content, 5, &allow, false, 1};
    // No Images option allowed: the store's choice holds.
    EXPECT_FALSE(optionShown(c, OptionId::GeneralKeys));
    // One allowed: Keys follows Motion under General, also in 256 colours.
    allow.allowed[static_cast<int>(OptionId::ImageSize)] = 1;
    // Keys is checked on a 256-colour display first; the flag is then cleared for the row listing.
    c.display256Colours = true;
    EXPECT_TRUE(optionShown(c, OptionId::GeneralKeys));
    EXPECT_TRUE(categoryShown(c, OptionCategory::General));
    c.display256Colours = false;
    std::vector<std::string> rows;
    for (const OptionRow& r : visibleOptionRows(c))
        if (!r.isCategory)
            rows.push_back(std::string(optionDef(r.option).label));
    EXPECT_EQ(rows, (std::vector<std::string>{"Motion", "Keys", "Size"}));
    const OptionDef& def = optionDef(OptionId::GeneralKeys);
    ASSERT_EQ(def.choices.size(), 3u);
    EXPECT_EQ(def.choices[0].text, std::string_view("Any key ends the show"));
    EXPECT_EQ(def.choices[1].text, std::string_view("Arrow keys step through the pictures"));
    EXPECT_EQ(def.choices[2].text, std::string_view("Arrow keys and more"));
    // A show of videos alone has no pictures to step through.
    content.hasImages = 0;
    content.hasVideos = 1;
    // Video-only content hides Keys even though an Images option is allowed.
    EXPECT_FALSE(optionShown(c, OptionId::GeneralKeys));
    SaverSettings s{};
    for (int32_t v = 0; v < 3; ++v) {
        s.keys = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralKeys), v);
        EXPECT_EQ(def.choices[v].value, v);
    }
    // Anything outside 0 to 2 is stored as 0, the first choice.
    for (int32_t v : {3, -1, 1000}) {
        s.keys = v;
        EXPECT_EQ(storedOptionValue(s, OptionId::GeneralKeys), 0) << v;
    }
}

} // namespace
