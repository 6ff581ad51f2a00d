#pragma once
// The Pictures page of a folder store's settings dialog: the folders whose
// pictures the show takes (Add... with the system's folder chooser, Remove),
// whether their sub-folders count, and what the pictures' captions say. The
// list is a wide-character list box, so folder names in any script show as
// they are. OK writes the page's choices into the loaded content.
#include "engine/dialog/settings_page.h"
#include "engine/store/catalogue.h"

#include <string>
#include <vector>

class PicturesPage : public SettingsPage {
public:
    // The content must outlive the page.
    explicit PicturesPage(LoadedContent& content);

    // The folders, sub-folders flag and caption choice into the content.
    void apply();
    // Adds a folder (UTF-16 path) unless the list holds it already; what
    // Add... does with the chooser's answer.
    bool addFolder(const std::u16string& folder);
    const std::vector<std::string>& folders() const { return folders_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    void chooseFolder();
    void removeSelected();
    void fillList();

    LoadedContent& content_;
    std::vector<std::string> folders_; // UTF-8, as stored
    HWND list_ = nullptr;
};
