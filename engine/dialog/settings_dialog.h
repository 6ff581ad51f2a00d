#pragma once
// SettingsDialog: the engine's modal settings dialog in Configure mode. A
// frame with an optional banner picture, a tab control and OK and Cancel; its
// pages are child dialogs created by the content's page flags, in the order
// Options, Transitions, Wallpaper, Read Me, About. The pages edit their own
// controls; only OK writes their choices into the settings (the caller then
// saves them), Cancel and closing the window write nothing.
#include "engine/dialog/about_page.h"
#include "engine/dialog/options_page.h"
#include "engine/dialog/pictures_page.h"
#include "engine/dialog/read_me_page.h"
#include "engine/dialog/settings_page.h"
#include "engine/dialog/transitions_page.h"
#include "engine/dialog/wallpaper_page.h"
#include "engine/show/picture_view_win.h"
#include "engine/store/catalogue.h"
#include "framework/dialog.h"

#include <vector>

class ContentStore;

class SettingsDialog : public Dialog {
public:
    // templateId: the frame with the banner area or without it. The content
    // must outlive the dialog; OK writes into content.settings.
    SettingsDialog(int templateId, LoadedContent& content, ContentStore& store);

    // The frame's template for the content: with the banner area when the
    // banner flag is on.
    static int templateFor(const LoadedContent& content);

    // Registers the common controls and the rich-edit control the dialog
    // uses; call before doModal.
    static void initControls();

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Which of the user's folder values OK changed (kFolderListPart,
    // kFolderCaptionPart); 0 without a Pictures page or before OK.
    unsigned changedFolderParts() const { return picturesPage_.changedParts(); }

protected:
    bool onInitDialog() override;
    void onOK() override;
    INT_PTR dialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void createBanner();
    // The tab control's display area in the frame's client coordinates.
    RECT pageArea() const;
    void addPage(SettingsPage& page, const char* tabText, const RECT& area);
    void showSelectedPage();

    LoadedContent& content_;
    ContentStore& store_;
    PictureView banner_;
    HWND tabs_ = nullptr;

    OptionsPage optionsPage_;
    PicturesPage picturesPage_; // folder stores only
    TransitionsPage transitionsPage_;
    WallpaperPage wallpaperPage_;
    ReadMePage readMePage_;
    AboutPage aboutPage_;
    std::vector<SettingsPage*> pages_; // in tab order
};
