#pragma once
// The Wallpaper page of the settings dialog: the content items' thumbnails in
// a ThumbnailGrid, a position list (Center, Tile, Stretch) and Apply to
// Desktop, which writes the selected item's picture as a bitmap into the
// Windows directory and makes it the desktop wallpaper at once. Nothing of
// this page is kept in the settings, and Cancel does not undo it.
#include "engine/dialog/settings_page.h"
#include "engine/dialog/thumbnail_grid.h"
#include "engine/store/catalogue.h"

#include <string>

class ContentStore;

// The position list's choice for the desktop's current "TileWallpaper" and
// "WallpaperStyle" texts: Tile (1) when tiling is on or the style is neither
// centred nor stretched, else Center (0) or Stretch (2).
int wallpaperPositionFor(const char* tileWallpaper, const char* wallpaperStyle);

class WallpaperPage : public SettingsPage {
public:
    WallpaperPage(const LoadedContent& content, ContentStore& store);

    ThumbnailGrid& grid() { return grid_; }
    // "<Windows directory>\<engine's base name> Wallpaper.bmp".
    static std::string wallpaperPath();

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    void applyToDesktop();

    const LoadedContent& content_;
    ContentStore& store_;
    ThumbnailGrid grid_;
};
