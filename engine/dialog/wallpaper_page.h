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
    // The bitmap's place in the Windows directory, and in the user's own
    // application-data folder (empty when there is none) for when the
    // Windows directory cannot be written.
    static std::string wallpaperPath();
    static std::string userWallpaperPath();

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    void applyToDesktop();
    // A message box over the dialog: what failed and the system's reason.
    void tellFailure(const std::string& what, DWORD error);

    const LoadedContent& content_;
    ContentStore& store_;
    ThumbnailGrid grid_;
};
