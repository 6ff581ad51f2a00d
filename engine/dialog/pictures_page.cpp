#include "engine/dialog/pictures_page.h"

#include "engine/dialog/resource.h"
#include "engine/settings/folder_settings.h"
#include "engine/show/folder_scan_win.h"

#include <shlobj.h>

#include <algorithm>

namespace {

// The caption choices, in the order of FolderCaption.
const char* const kCaptionChoices[kFolderCaptionCount] = {"(None)", "File name", "Folder name",
                                                          "Date taken", "Author's caption"};

const wchar_t* wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

PicturesPage::PicturesPage(LoadedContent& content)
    : SettingsPage(IDD_PAGE_PICTURES), content_(content) {}

bool PicturesPage::onInitDialog() {
    // The list is made here rather than in the template: a wide-character
    // window shows folder names in any script whatever the code page.
    RECT r{};
    if (HWND area = item(IDC_PICTURES_LIST_AREA)) {
        ::GetWindowRect(area, &r);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    }
    list_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", L"",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                                  LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICTURES_LIST)),
                              ::GetModuleHandleW(nullptr), nullptr);
    if (list_ != nullptr) {
        ::SendMessageW(list_, WM_SETFONT, ::SendMessageW(hwnd(), WM_GETFONT, 0, 0), FALSE);
        ::SetWindowPos(list_, item(IDC_PICTURES_LIST_AREA), 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    folders_ = content_.folderSource.folders;
    fillList();
    ::CheckDlgButton(hwnd(), IDC_PICTURES_SUBFOLDERS,
                     content_.folderSource.includeSubfolders ? BST_CHECKED : BST_UNCHECKED);
    HWND captions = item(IDC_PICTURES_CAPTIONS);
    for (const char* choice : kCaptionChoices)
        ::SendMessageA(captions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    const int32_t caption = content_.folderCaption;
    ::SendMessageA(captions, CB_SETCURSEL,
                   caption >= 0 && caption < kFolderCaptionCount ? caption : 0, 0);
    // What the show does when the folders hold no pictures.
    ::SetDlgItemTextA(hwnd(), IDC_PICTURES_FALLBACK,
                      content_.itemCount > 0
                          ? "When these folders hold no pictures, the screen saver shows its own."
                          : "When these folders hold no pictures, the screen saver says so.");
    return true;
}

void PicturesPage::fillList() {
    if (list_ == nullptr)
        return;
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const std::string& folder : folders_) {
        const std::u16string text = wideFromUtf8(folder);
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text)));
    }
}

bool PicturesPage::addFolder(const std::u16string& folder) {
    const std::string text = utf8FromWide(folder);
    if (text.empty() || text.size() > kFolderSourceMaxPath ||
        folders_.size() >= kFolderSourceMaxFolders ||
        std::find(folders_.begin(), folders_.end(), text) != folders_.end())
        return false;
    folders_.push_back(text);
    fillList();
    if (list_ != nullptr)
        ::SendMessageW(list_, LB_SETCURSEL, folders_.size() - 1, 0);
    return true;
}

void PicturesPage::removeSelected() {
    if (list_ == nullptr)
        return;
    const LRESULT at = ::SendMessageW(list_, LB_GETCURSEL, 0, 0);
    if (at == LB_ERR || static_cast<size_t>(at) >= folders_.size())
        return;
    folders_.erase(folders_.begin() + at);
    fillList();
    if (!folders_.empty())
        ::SendMessageW(list_, LB_SETCURSEL, std::min<size_t>(at, folders_.size() - 1), 0);
}

void PicturesPage::chooseFolder() {
    wchar_t title[] = L"Choose a folder of pictures for the show.";
    BROWSEINFOW info{};
    info.hwndOwner = hwnd();
    info.lpszTitle = title;
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (chosen == nullptr)
        return;
    wchar_t path[MAX_PATH] = {};
    if (::SHGetPathFromIDListW(chosen, path))
        addFolder(reinterpret_cast<const char16_t*>(path));
    ::CoTaskMemFree(chosen);
}

bool PicturesPage::onCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_PICTURES_ADD && notifyCode == BN_CLICKED) {
        chooseFolder();
        return true;
    }
    if (id == IDC_PICTURES_REMOVE && notifyCode == BN_CLICKED) {
        removeSelected();
        return true;
    }
    return SettingsPage::onCommand(id, notifyCode, control);
}

void PicturesPage::apply() {
    if (hwnd() == nullptr)
        return;
    content_.folderSource.folders = folders_;
    content_.folderSource.includeSubfolders =
        ::IsDlgButtonChecked(hwnd(), IDC_PICTURES_SUBFOLDERS) == BST_CHECKED;
    const LRESULT caption = ::SendMessageA(item(IDC_PICTURES_CAPTIONS), CB_GETCURSEL, 0, 0);
    content_.folderCaption =
        caption >= 0 && caption < kFolderCaptionCount ? static_cast<int32_t>(caption) : 0;
}
