/*
 * Fills an OptionGrid from the option table and the loaded settings, writes the user's changes
 * back, and greys options that depend on others. buildOptionGrid inserts a CategoryItem for each
 * category row and, under the latest category, one DelayItem, ListItem, FontItem or ColorItem per
 * option with its stored value selected. It then records what each row shows. readOptionGrid
 * compares every row against that record and writes only the rows that differ. OptionsPage builds
 * the grid in onInitDialog and re-runs the enable rules on each kGridItemCommitted notification.
 */
#include "engine/dialog/options_page.h"

#include "engine/dialog/resource.h"
#include "engine/records/catalogue_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The 61 texts "0" to "60" in ascending order, so the prefix search in selectNumber finds "5"
// before "50" for a stored delay of 5.
std::vector<std::string> delayNumbers() {
    std::vector<std::string> numbers;
    for (int i = 0; i <= 60; ++i)
        numbers.push_back(std::to_string(i));
    return numbers;
}

// Keeps table order, so list position i stands for def.choices[i]; currentChoice and the default
// branch rely on this.
std::vector<std::string> choiceTexts(const OptionDef& def) {
    std::vector<std::string> texts;
    for (const OptionChoice& c : def.choices)
        texts.emplace_back(c.text);
    return texts;
}

// The position of the choice to select for a list option.
int currentChoice(const OptionDef& def, const SaverSettings& s) {
    // Returns a list position, not a stored value; -1 makes selectIndex leave the list empty.
    switch (def.id) {
    case OptionId::GeneralMute:
        // Nonzero mute selects position 0 and zero selects position 1.
        return s.display.mute != 0 ? 0 : 1; // "Yes" first
    case OptionId::VideoSize:
        for (size_t i = 0; i < def.choices.size(); ++i)
            if (def.choices[i].value == s.videos.size)
                return static_cast<int>(i);
        // A stored size that no choice carries leaves nothing selected.
        return -1;
    case OptionId::VideoRate:
        for (size_t i = 0; i < def.choices.size(); ++i)
            if (def.choices[i].rate == s.videos.rate)
                return static_cast<int>(i);
        return 0; // "Original" when none matches
    default:
        // For every other list option the stored value is used directly as the position.
        return storedOptionValue(s, def.id);
    }
}

// The delay's value and unit fields of its block.
void delayFields(OptionId id, SaverSettings& s, int32_t*& value, int32_t*& unit) {
    // Any id other than GeneralDelay resolves to the audio block's fields.
    if (id == OptionId::GeneralDelay) {
        value = &s.display.delay;
        unit = &s.display.delayUnit;
    } else {
        value = &s.audio.delay;
        unit = &s.audio.delayUnit;
    }
}

// The colour field of a colour option's block.
template <class Settings> auto colourField(OptionId id, Settings& s) {
    // A template so that const settings give a pointer to const (buildOptionGrid) and mutable
    // settings give a writable pointer (readOptionGrid). Any id other than the first two resolves
    // to the shadow colour.
    switch (id) {
    case OptionId::ImageBackgroundColour:
        return &s.images.backgroundColour;
    case OptionId::CaptionFontColour:
        return &s.captions.colour;
    default:
        return &s.captions.shadowColour;
    }
}

// An exact, case-sensitive text comparison; the first match wins, and nullptr means no choice has
// that text.
const OptionChoice* matchingChoice(const OptionDef& def, const std::string& text) {
    for (const OptionChoice& c : def.choices)
        if (c.text == text)
            return &c;
    return nullptr;
}

// Ids not listed here, CaptionFontSize among them, change nothing.
void storeChoice(OptionId id, const OptionChoice& c, SaverSettings& s) {
    switch (id) {
    case OptionId::GeneralOrder:
        s.display.order = c.value;
        break;
    case OptionId::GeneralMute:
        s.display.mute = c.value;
        break;
    case OptionId::ImageSize:
        s.images.size = c.value;
        break;
    case OptionId::ImageResample:
        s.images.resample = c.value;
        break;
    case OptionId::ImageAlignment:
        s.images.alignment = c.value;
        break;
    case OptionId::ImageSharpen:
        s.images.sharpen = c.value;
        break;
    case OptionId::ImageBackgroundStyle:
        storeBackgroundChoice(c.value, s.images.backgroundStyle, s.backgroundBlur);
        break;
    case OptionId::ImagePalette:
        s.images.palette = c.value;
        break;
    case OptionId::CaptionLocation:
        s.captions.location = c.value;
        break;
    case OptionId::CaptionFontStyle:
        // The choice value packs bold into bit 1 and italic into bit 0: 3 gives bold 1 and italic
        // 1, and 2 gives bold 1 and italic 0.
        s.captions.bold = c.value >> 1;
        s.captions.italic = c.value & 1;
        break;
    case OptionId::VideoSize:
        s.videos.size = c.value;
        break;
    case OptionId::VideoRate:
        // The rate comes from the choice's rate field, not its value.
        s.videos.rate = c.rate;
        break;
    case OptionId::AnimationSize:
        s.animations.size = c.value;
        break;
    case OptionId::AudioOrder:
        s.audio.order = c.value;
        break;
    case OptionId::MouseSensitivity:
        s.mouse.sensitivity = c.value;
        break;
    case OptionId::MouseButtonClicks:
        s.mouse.buttonClicks = c.value;
        break;
    case OptionId::GeneralMonitors:
        s.monitors = c.value;
        break;
    case OptionId::GeneralMotion:
        s.motion = c.value;
        break;
    case OptionId::GeneralKeys:
        s.keys = c.value;
        break;
    default:
        break;
    }
}

// The stored value that the grid's current choice of a list option stands
// for; the stored value itself when the option is not in the grid or its
// list selects nothing.
int32_t gridValue(const OptionGridRows& rows, OptionId id, const SaverSettings& stored) {
    // Only the first row with the id is consulted; break stops the search there, whether or not it
    // matched.
    for (const OptionGridRow& row : rows) {
        if (row.id != id)
            continue;
        // A row that is not a list fails the cast and falls back to the stored value.
        auto* list = dynamic_cast<ListItem*>(row.item);
        const OptionChoice* c =
            list ? matchingChoice(optionDef(id), list->selectedText()) : nullptr;
        if (c)
            return c->value;
        break;
    }
    return storedOptionValue(stored, id);
}

// What a row shows: its list's text, the delay's two texts, the face or the
// colour.
std::string rowShows(const OptionGridRow& row) {
    // The two delay texts are joined with a newline, so a change to either list differs from the
    // recorded text.
    if (auto* delay = dynamic_cast<DelayItem*>(row.item))
        return delay->numberText() + '\n' + delay->unitText();
    // The colour is compared as its decimal COLORREF number.
    if (auto* colour = dynamic_cast<ColorItem*>(row.item))
        return std::to_string(colour->colour());
    if (auto* font = dynamic_cast<FontItem*>(row.item))
        return font->faceText();
    if (auto* list = dynamic_cast<ListItem*>(row.item))
        return list->selectedText();
    return {};
}

} // namespace

OptionGridRows buildOptionGrid(OptionGrid& grid, bool display256Colours,
                               const LoadedContent& content, uint32_t monitorCount) {
    OptionGridRows rows;
    // A folder show has as many pictures as the user's folders hold, so its
    // order is a choice whatever the store carries of its own.
    const uint32_t items =
        content.hasFolderSource ? std::max<uint32_t>(content.itemCount, 3) : content.itemCount;
    const OptionContext context{&content.content, items, &content.allow, display256Colours,
                                monitorCount};
    const SaverSettings& s = content.settings;
    // Options go under the most recent category and under nullptr before the first one. The
    // closing category row gets an empty name.
    OptionItem* category = nullptr;
    for (const OptionRow& row : visibleOptionRows(context)) {
        if (row.isCategory) {
            const std::string name =
                row.closing ? std::string() : std::string(categoryName(row.category));
            category = grid.insert(std::make_unique<CategoryItem>(name));
            continue;
        }
        const OptionDef& def = optionDef(row.option);
        std::string label(def.label), help(def.help);
        switch (def.kind) {
        case OptionKind::Delay: {
            auto* item = grid.insert(std::make_unique<DelayItem>(label, help), category);
            // When the editor cannot be made, no value is selected, but the row is still recorded.
            if (item->createEditor(delayNumbers(), choiceTexts(def))) {
                const DisplaySettings& d = s.display;
                const bool general = def.id == OptionId::GeneralDelay;
                item->selectNumber(std::to_string(general ? d.delay : s.audio.delay));
                item->selectUnit(general ? d.delayUnit : s.audio.delayUnit);
            }
            rows.push_back({def.id, item});
            break;
        }
        case OptionKind::List: {
            auto* item = grid.insert(std::make_unique<ListItem>(label, help), category);
            if (item->createEditor()) {
                for (const std::string& text : choiceTexts(def))
                    item->addChoice(text);
                if (def.id == OptionId::CaptionFontSize)
                    item->selectPrefix(std::to_string(s.captions.size));
                else
                    item->selectIndex(currentChoice(def, s));
            }
            rows.push_back({def.id, item});
            break;
        }
        case OptionKind::Font: {
            auto* item = grid.insert(std::make_unique<FontItem>(label, help), category);
            if (item->createEditor())
                item->selectFace(s.captions.faceName);
            rows.push_back({def.id, item});
            break;
        }
        case OptionKind::Colour: {
            auto* item = grid.insert(std::make_unique<ColorItem>(label, help), category);
            // "Automatic" stands for black.
            item->createEditor(0, *colourField(def.id, s), RGB(0, 0, 0));
            rows.push_back({def.id, item});
            break;
        }
        }
    }
    // The record is taken only after every selection is made, so a row the user never touched
    // compares equal in readOptionGrid.
    for (OptionGridRow& row : rows)
        row.shown = rowShows(row);
    grid.expandAll();
    return rows;
}

void readOptionGrid(const OptionGridRows& rows, SaverSettings& s) {
    for (const OptionGridRow& row : rows) {
        // Untouched: the stored value stays as it is.
        if (rowShows(row) == row.shown)
            continue;
        const OptionDef& def = optionDef(row.id);
        if (auto* delay = dynamic_cast<DelayItem*>(row.item)) {
            int32_t* value = nullptr;
            int32_t* unit = nullptr;
            delayFields(row.id, s, value, unit);
            *value = std::atoi(delay->numberText().c_str());
            if (const OptionChoice* c = matchingChoice(def, delay->unitText()))
                *unit = c->value;
        } else if (auto* colour = dynamic_cast<ColorItem*>(row.item)) {
            // A colour option whose button could not be made keeps its value.
            if (colour->editor())
                *colourField(row.id, s) = colour->colour();
        } else if (auto* font = dynamic_cast<FontItem*>(row.item)) {
            // A stored face that is not installed selects nothing and is kept.
            const std::string face = font->faceText();
            if (!face.empty()) {
                // The field is zeroed first and at most size-1 bytes are copied, so the face
                // always ends in a zero byte; a longer face is cut short.
                std::memset(s.captions.faceName, 0, sizeof s.captions.faceName);
                face.copy(s.captions.faceName, sizeof s.captions.faceName - 1);
            }
        } else if (auto* list = dynamic_cast<ListItem*>(row.item)) {
            const std::string text = list->selectedText();
            if (row.id == OptionId::CaptionFontSize) {
                // The size is parsed from the list text, so a text starting "12" stores 12.
                s.captions.size = std::atoi(text.c_str());
            } else if (const OptionChoice* c = matchingChoice(def, text)) {
                storeChoice(row.id, *c, s);
            }
        }
    }
}

// For each row, the option's rule decides whether it is enabled. With fromGrid, each controller is
// looked up through gridValue.
void applyEnableRules(const OptionGridRows& rows, const SaverSettings& stored, bool fromGrid) {
    for (const OptionGridRow& row : rows) {
        bool enabled = true;
        if (!fromGrid)
            enabled = optionEnabled(row.id, stored);
        else
            enabled = optionEnabled(row.id, [&](OptionId c) { return gridValue(rows, c, stored); });
        // setReadOnly is called only when the state actually changes.
        if (row.item->readOnly() != !enabled)
            row.item->setReadOnly(!enabled);
    }
}

OptionsPage::OptionsPage(LoadedContent& content)
    : SettingsPage(IDD_PAGE_OPTIONS), content_(content) {}

bool OptionsPage::onInitDialog() {
    HDC screen = ::GetDC(nullptr);
    // True only when bits per pixel times planes is exactly 8.
    const bool display256 =
        ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES) == 8;
    ::ReleaseDC(nullptr, screen);

    // The margin is the placeholder control's top-left corner in dialog client coordinates;
    // without the control it stays at 0,0.
    if (HWND area = item(IDC_OPTIONS_GRID_AREA)) {
        RECT r{};
        ::GetWindowRect(area, &r);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
        margin_ = POINT{r.left, r.top};
    }
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    // The bottom gap uses margin_.x, the same as the side gaps, matching placeGrid's height of
    // height - margin_.x - margin_.y.
    RECT rect{margin_.x, margin_.y, client.right - margin_.x, client.bottom - margin_.x};
    // If creation fails, rows_ stays empty, so apply writes nothing.
    if (!grid_.create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, hwnd(),
                      kGridId, kGridStyle))
        return true;
    grid_.setOwner(hwnd(), true);
    const int monitors = ::GetSystemMetrics(SM_CMONITORS);
    rows_ = buildOptionGrid(grid_, display256, content_,
                            monitors > 0 ? static_cast<uint32_t>(monitors) : 1u);
    // When the page opens, the stored settings decide what is greyed.
    applyEnableRules(rows_, content_.settings, false);
    return true;
}

void OptionsPage::placeGrid(int width, int height) {
    if (grid_.hwnd())
        ::MoveWindow(grid_.hwnd(), margin_.x, margin_.y, width - 2 * margin_.x,
                     height - margin_.x - margin_.y, TRUE);
}

INT_PTR OptionsPage::dialogProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_SIZE:
        // For WM_SIZE, lp carries the client width in the low word and the height in the high
        // word.
        placeGrid(LOWORD(lp), HIWORD(lp));
        return FALSE;
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OptionGridNotify*>(lp);
        // Notifications from other controls go on to SettingsPage::dialogProc.
        if (n->header.idFrom != kGridId)
            break;
        // Only a commit re-evaluates the rules, now from the grid's current choices. Every
        // notification from the grid gets a result of 0 and is marked handled.
        if (static_cast<int>(n->header.code) == kGridItemCommitted)
            applyEnableRules(rows_, content_.settings, true);
        ::SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 0);
        return TRUE;
    }
    default:
        break;
    }
    return SettingsPage::dialogProc(msg, wp, lp);
}
