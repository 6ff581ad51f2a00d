// The folder chooser of Windows Vista is declared for Vista and later; the
// page still runs on older systems, which get the older chooser.
#undef _WIN32_WINNT
// Set before any Windows header is included, so that shobjidl.h declares IFileOpenDialog and its
// FOS_ options for the chooser in askForFolder.
#define _WIN32_WINNT 0x0600
#undef WINVER
#define WINVER 0x0600

#include "engine/dialog/pictures_page.h"

#include "engine/dialog/resource.h"
#include "engine/settings/folder_settings.h"
#include "engine/show/folder_scan_win.h"
#include "framework/com_ref.h"
#include "framework/wide_text.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

namespace {

// The caption choices, in the order of FolderCaption.
const char* const kCaptionChoices[kFolderCaptionCount] = {"(None)", "File name", "Folder name",
                                                          "Date taken", "Author's caption"};

// The text a folder of the list is compared by: its variables expanded, its
// form made plain, its case folded as the file system folds it.
std::u16string comparedFolder(const std::u16string& folder) {
    std::u16string text = folderComparisonText(folder);
    if (text.empty())
        return text;
    std::u16string upper(text.size(), u'\0');
    const int n = ::LCMapStringW(
        LOCALE_INVARIANT, LCMAP_UPPERCASE, wideChars(text), static_cast<int>(text.size()),
        reinterpret_cast<wchar_t*>(upper.data()), static_cast<int>(upper.size()));
    // LCMapStringW returns the number of characters it wrote, and 0 on failure. Any count other
    // than the text's length keeps the unfolded text. So a folder that cannot be folded still
    // compares, just with its case kept.
    return n == static_cast<int>(text.size()) ? upper : text;
}

} // namespace

PicturesPage::PicturesPage(LoadedContent& content)
    : SettingsPage(IDD_PAGE_PICTURES), content_(content) {}

bool PicturesPage::onInitDialog() {
    // The list is made here rather than in the template: a wide-character
    // window shows folder names in any script whatever the code page.
    RECT r{};
    // If the template has no placeholder, the rectangle stays all zero and the list is created
    // with no size.
    if (HWND area = item(IDC_PICTURES_LIST_AREA)) {
        ::GetWindowRect(area, &r);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    }
    // The list box is created without LBS_SORT, so row i always shows folders_[i]. removeSelected
    // and addFolder rely on that when they use list indexes as vector indexes.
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
    // These snapshots are what apply compares against, so OK reports only the values the user
    // really changed.
    folders_ = content_.folderSource.folders;
    shownFolders_ = folders_;
    shownSubfolders_ = content_.folderSource.includeSubfolders;
    shownCaption_ = content_.folderCaption;
    fillList();
    ::CheckDlgButton(hwnd(), IDC_PICTURES_SUBFOLDERS,
                     content_.folderSource.includeSubfolders ? BST_CHECKED : BST_UNCHECKED);
    HWND captions = item(IDC_PICTURES_CAPTIONS);
    for (const char* choice : kCaptionChoices)
        ::SendMessageA(captions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    const int32_t caption = content_.folderCaption;
    ::SendMessageA(captions, CB_SETCURSEL,
                   caption >= 0 && caption < kFolderCaptionCount ? caption : 0, 0);
    hidden_ = content_.hiddenPictures.entries().size();
    unhidden_ = false;
    showHiddenCount();
    // What the show does when the folders hold no pictures.
    ::SetDlgItemTextA(hwnd(), IDC_PICTURES_FALLBACK,
                      content_.itemCount > 0
                          ? "When these folders hold no pictures, the screen saver shows its own."
                          : "When these folders hold no pictures, the screen saver says so.");
    return true;
}

void PicturesPage::showHiddenCount() {
    HWND button = item(IDC_PICTURES_UNHIDE);
    if (button == nullptr)
        return;
    // Once the user has pressed the button, the count reads as 0, so the button says "No pictures
    // hidden" and is disabled. With 3 hidden it reads "Show 3 &hidden again", where & makes h the
    // access key.
    const size_t count = unhidden_ ? 0 : hidden_;
    const std::string text = count == 0   ? std::string("No pictures hidden")
                             : count == 1 ? std::string("Show 1 &hidden again")
                                          : "Show " + std::to_string(count) + " &hidden again";
    ::SetWindowTextA(button, text.c_str());
    ::EnableWindow(button, count > 0 ? TRUE : FALSE);
}

void PicturesPage::fillList() {
    if (list_ == nullptr)
        return;
    ::SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const std::string& folder : folders_) {
        const std::u16string text = wideFromUtf8(folder);
        ::SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wideChars(text)));
    }
}

FolderRefusal PicturesPage::addFolder(const std::u16string& folder) {
    const std::string kept = keptFolderForm(utf8FromWide(folder));
    std::vector<std::u16string> listed;
    // Each stored folder is expanded before it is put in compared form. The new folder goes
    // through comparedFolder directly, so both sides are compared by the same rules.
    for (const std::string& each : folders_)
        listed.push_back(comparedFolder(expandFolder(each)));
    // An empty path is refused as NoPath before folderRefusal sees it.
    const FolderRefusal refusal =
        folder.empty() ? FolderRefusal::NoPath
                       : folderRefusal(kept, comparedFolder(folder), folders_.size(), listed);
    if (refusal != FolderRefusal::None)
        return refusal;
    folders_.push_back(kept);
    fillList();
    if (list_ != nullptr)
        ::SendMessageW(list_, LB_SETCURSEL, folders_.size() - 1, 0);
    return FolderRefusal::None;
}

void PicturesPage::removeSelected() {
    if (list_ == nullptr)
        return;
    const LRESULT at = ::SendMessageW(list_, LB_GETCURSEL, 0, 0);
    // LB_ERR means no row is selected. The size check guards against a list and a vector that have
    // drifted apart.
    if (at == LB_ERR || static_cast<size_t>(at) >= folders_.size())
        return;
    folders_.erase(folders_.begin() + at);
    fillList();
    if (!folders_.empty())
        ::SendMessageW(list_, LB_SETCURSEL, std::min<size_t>(at, folders_.size() - 1), 0);
}

bool PicturesPage::askForFolder(std::u16string& folder) {
    // The chooser of Windows Vista and later gives paths of any length; the
    // older one only those below MAX_PATH.
    const ComScope com(COINIT_APARTMENTTHREADED);
    bool asked = false;
    bool chosen = false;
    {
        ComRef<IFileOpenDialog> dialog;
        if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(dialog.out())))) {
            FILEOPENDIALOGOPTIONS options = 0;
            dialog->GetOptions(&options);
            dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
            dialog->SetTitle(L"Choose a folder of pictures for the show");
            // Show fails when the user cancels. asked is still set, so a cancel never falls
            // through to the older chooser.
            const HRESULT shown = dialog->Show(hwnd());
            asked = true;
            ComRef<IShellItem> item;
            wchar_t* path = nullptr;
            if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResult(item.out())) &&
                SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                folder = reinterpret_cast<const char16_t*>(path);
                chosen = true;
            }
            ::CoTaskMemFree(path);
        }
    }
    // This is reached only when the Vista chooser could not be created.
    if (!asked) {
        // The older chooser, in the same apartment.
        wchar_t title[] = L"Choose a folder of pictures for the show.";
        BROWSEINFOW info{};
        info.hwndOwner = hwnd();
        info.lpszTitle = title;
        info.ulFlags = BIF_RETURNONLYFSDIRS;
        if (PIDLIST_ABSOLUTE list = ::SHBrowseForFolderW(&info)) {
            wchar_t path[MAX_PATH] = {};
            // When the chosen item has no file-system path, folder stays empty but chosen is true.
            // addFolder then refuses it as NoPath, and the message shows without a folder line.
            folder.clear();
            if (::SHGetPathFromIDListW(list, path))
                folder = reinterpret_cast<const char16_t*>(path);
            ::CoTaskMemFree(list);
            chosen = true;
        }
    }
    return chosen;
}

void PicturesPage::chooseFolder() {
    std::u16string folder;
    if (!askForFolder(folder))
        return;
    const FolderRefusal refusal = addFolder(folder);
    if (refusal == FolderRefusal::None)
        return;
    // Said in the dialog's own title, with the folder on a line of its own.
    wchar_t title[256] = {};
    ::GetWindowTextW(::GetAncestor(hwnd(), GA_ROOT), title, 256);
    std::u16string text = wideFromUtf8(folderRefusalText(refusal));
    if (!folder.empty())
        text = folder + u"\n\n" + text;
    ::MessageBoxW(hwnd(), wideChars(text), title, MB_OK | MB_ICONEXCLAMATION);
}

bool PicturesPage::onCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_PICTURES_ADD && notifyCode == BN_CLICKED) {
        chooseFolder();
        return true;
    }
    if (id == IDC_PICTURES_UNHIDE && notifyCode == BN_CLICKED) {
        // The pictures H took out come back with OK.
        unhidden_ = true;
        showHiddenCount();
        return true;
    }
    if (id == IDC_PICTURES_REMOVE && notifyCode == BN_CLICKED) {
        removeSelected();
        return true;
    }
    return SettingsPage::onCommand(id, notifyCode, control);
}

void PicturesPage::apply() {
    // This is cleared first, so a page that was never created reports 0.
    changedParts_ = 0;
    if (hwnd() == nullptr)
        return;
    const bool subfolders = ::IsDlgButtonChecked(hwnd(), IDC_PICTURES_SUBFOLDERS) == BST_CHECKED;
    const LRESULT chosen = ::SendMessageA(item(IDC_PICTURES_CAPTIONS), CB_GETCURSEL, 0, 0);
    // CB_ERR (no selection) and any out-of-range index read as 0, "(None)".
    const int32_t caption =
        chosen >= 0 && chosen < kFolderCaptionCount ? static_cast<int32_t>(chosen) : 0;
    // Untouched: the stored value (or the store's default) stays as it is. A
    // caption value the list does not offer shows as "(None)" and is kept
    // unless the user picks another.
    const int32_t shownCaption =
        shownCaption_ >= 0 && shownCaption_ < kFolderCaptionCount ? shownCaption_ : 0;
    // The vectors compare element by element, so any add or remove, or a change to the sub-folders
    // box, marks the folder list as changed.
    if (folders_ != shownFolders_ || subfolders != shownSubfolders_) {
        changedParts_ |= kFolderListPart;
        content_.folderSource.folders = folders_;
        content_.folderSource.includeSubfolders = subfolders;
    }
    if (caption != shownCaption) {
        changedParts_ |= kFolderCaptionPart;
        content_.folderCaption = caption;
    }
    // hidden_ must also be above 0, so giving back an empty set of hidden pictures reports no
    // change.
    if (unhidden_ && hidden_ > 0) {
        changedParts_ |= kHiddenPicturesPart;
        content_.hiddenPictures = HiddenPictures{};
    }
}
