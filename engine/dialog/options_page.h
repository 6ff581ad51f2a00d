#pragma once
// The Options page of the settings dialog: an OptionGrid filled from the
// option table with the screen saver's current settings. The rows that the
// content, the allow flags and the display permit are added with their
// current choices selected; the enable rules grey options out while their
// controlling option holds a given value; on OK the choices are read back
// into the settings blocks.
#include "engine/dialog/option_grid.h"
#include "engine/dialog/settings_page.h"
#include "engine/settings/option_table.h"
#include "engine/store/catalogue.h"

#include <string>
#include <vector>

// The option rows of a filled grid, in grid order.
struct OptionGridRow {
    OptionId id;
    OptionItem* item; // ListItem, DelayItem, ColorItem or FontItem
    // What the row showed when the grid was filled; a row that still shows
    // it was not changed by the user.
    std::string shown = {};
};
using OptionGridRows = std::vector<OptionGridRow>;

// Fills the grid with the categories and options the content allows, each
// with its current choice from the settings, and closes it with an unnamed
// category; then expands every row. The monitors option shows when
// `monitorCount` is above 1.
OptionGridRows buildOptionGrid(OptionGrid& grid, bool display256Colours,
                               const LoadedContent& content, uint32_t monitorCount = 1);
// Writes the choices of the rows the user changed into the settings blocks.
// A row the user left as it was keeps its stored value byte for byte, also a
// value its list does not offer (a caption size of 15, a video rate of 0.3,
// a face that is not installed): the lists do not grow to show such values,
// the row shows the nearest choice or none, and the value stays until the
// user picks another. A changed option whose text matches none of its
// choices keeps its stored value; options that are not in the grid keep
// theirs.
void readOptionGrid(const OptionGridRows& rows, SaverSettings& settings);
// Greys the options whose controlling option has its disabling value. When
// the page opens the stored values decide; afterwards (fromGrid) the
// controller's choice in the grid, or its stored value when the controller
// is not in the grid or selects nothing.
void applyEnableRules(const OptionGridRows& rows, const SaverSettings& stored, bool fromGrid);

class OptionsPage : public SettingsPage {
public:
    static constexpr UINT kGridId = 100;
    static constexpr DWORD kGridStyle = 31;

    explicit OptionsPage(LoadedContent& content);

    // On OK: the page's choices into the settings blocks.
    void apply() { readOptionGrid(rows_, content_.settings); }
    OptionGrid& grid() { return grid_; }

protected:
    bool onInitDialog() override;
    INT_PTR dialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void placeGrid(int width, int height);

    LoadedContent& content_;
    OptionGrid grid_;
    OptionGridRows rows_;
    POINT margin_{};
};
