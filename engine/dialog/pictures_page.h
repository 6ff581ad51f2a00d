#pragma once
// The Pictures page of a folder store's settings dialog: the folders whose
// pictures the show takes (Add... with the system's folder chooser, Remove),
// whether their sub-folders count, what the pictures' captions say, and a
// button that gives back the pictures the H key took out of the show. The
// list is a wide-character list box, so folder names in any script show as
// they are. Add... says why it refuses a folder (the list is full, the path
// too long, the folder listed already, compared without regard to case or a
// separator at the end). OK writes the page's choices into the loaded
// content and notes which of them the user changed.
#include "engine/dialog/settings_page.h"
#include "engine/settings/folder_choice.h"
#include "engine/store/catalogue.h"

#include <string>
#include <vector>

class PicturesPage : public SettingsPage {
public:
    // The content must outlive the page.
    explicit PicturesPage(LoadedContent& content);

    // The folders, sub-folders flag and caption choice into the content.
    void apply();
    // Adds a folder (UTF-16 path, kept as keptFolderForm says) unless it is
    // refused; what Add... does with the chooser's answer.
    FolderRefusal addFolder(const std::u16string& folder);
    const std::vector<std::string>& folders() const { return folders_; }
    // Which values the last OK changed: kFolderListPart (the folders or the
    // sub-folders flag), kFolderCaptionPart, kHiddenPicturesPart (the hidden
    // pictures were given back to the show); 0 when the page was left as it
    // was or OK has not been pressed.
    unsigned changedParts() const { return changedParts_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    void chooseFolder();
    // The folder the system's chooser gives; false when the user cancels.
    bool askForFolder(std::u16string& folder);
    void removeSelected();
    void fillList();
    // The button that gives the hidden pictures back, saying how many there are.
    void showHiddenCount();

    LoadedContent& content_;
    std::vector<std::string> folders_; // UTF-8, as stored
    HWND list_ = nullptr;
    // What the page showed when it opened.
    std::vector<std::string> shownFolders_;
    bool shownSubfolders_ = false;
    int32_t shownCaption_ = 0;
    unsigned changedParts_ = 0;
    size_t hidden_ = 0;     // pictures the user took out of the show
    bool unhidden_ = false; // given back on this page
};
