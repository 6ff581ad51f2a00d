// The Pictures page of a folder store, in the running engine's settings
// dialog: the store's folders (one named in Greek) in a wide-character list,
// Remove, "Include sub-folders" and the caption choice, kept for the user
// beside the Options values on OK. Stores without folders have no such page.
#include "engine/dialog/resource.h"
#include "engine/records/folder_source.h"
#include "engine/settings/hidden_pictures.h"
#include "tests/win/dialog/pages_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace pages_test;

namespace {

// "C:\Φωτογραφίες" in UTF-8 and UTF-16.
const std::string kGreekUtf8 =
    "C:\\\xCE\xA6\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAF\xCE\xB5\xCF\x82";
const std::wstring kGreekWide =
    L"C:\\\u03a6\u03c9\u03c4\u03bf\u03b3\u03c1\u03b1\u03c6\u03af\u03b5\u03c2";

std::vector<std::wstring> listTexts(HWND list) {
    std::vector<std::wstring> out;
    const LRESULT n = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t text[512] = {};
        if (::SendMessageW(list, LB_GETTEXTLEN, i, 0) < 512)
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text);
    }
    return out;
}

TEST(PicturesPage, ShowsTheFoldersAndKeepsTheUsersChoicesOnOK) {
    Saver saver("Pictures Page",
                "\"userFolders\": {\"folders\": [\"%USERPROFILE%\\\\Pictures\", \"" +
                    std::string("C:\\\\") + kGreekUtf8.substr(3) + "\"]}");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND list = pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listTexts(list), (std::vector<std::wstring>{L"%USERPROFILE%\\Pictures", kGreekWide}));
    // The store has items of its own: the page says they stand in.
    char fallback[200] = {};
    ::GetWindowTextA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_FALLBACK), fallback,
                     sizeof fallback);
    EXPECT_STREQ(fallback, "When these folders hold no pictures, the screen saver shows its own.");
    EXPECT_EQ(
        ::IsDlgButtonChecked(::GetDlgItem(c.dialog, IDD_PAGE_PICTURES), IDC_PICTURES_SUBFOLDERS),
        static_cast<UINT>(BST_CHECKED));

    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    ::SendMessageA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_REMOVE), BM_CLICK, 0, 0);
    ::SendMessageA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_SUBFOLDERS), BM_CLICK, 0, 0);
    ::SendMessageA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_CAPTIONS), CB_SETCURSEL, 2, 0);
    EXPECT_EQ(listTexts(list), std::vector<std::wstring>{kGreekWide});
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);

    std::vector<uint8_t> stored;
    ASSERT_TRUE(readRegBinary(saver.options(), "Folders", stored));
    FolderSource source;
    ASSERT_TRUE(decodeFolderSource(stored.data(), stored.size(), source));
    EXPECT_EQ(source.folders, std::vector<std::string>{kGreekUtf8});
    EXPECT_FALSE(source.includeSubfolders);
    DWORD caption = 0;
    ASSERT_TRUE(readRegDword(saver.options(), "FolderCaptions", caption));
    EXPECT_EQ(caption, 2u);

    // The next dialog starts from the user's choices.
    Configure again(saver);
    HWND list2 = pageControl(again, IDD_PAGE_PICTURES, IDC_PICTURES_LIST);
    EXPECT_EQ(listTexts(list2), std::vector<std::wstring>{kGreekWide});
    EXPECT_EQ(::SendMessageA(pageControl(again, IDD_PAGE_PICTURES, IDC_PICTURES_CAPTIONS),
                             CB_GETCURSEL, 0, 0),
              2);
    pressButton(again, IDCANCEL);
    EXPECT_EQ(again.finish(), 0);
}

TEST(PicturesPage, AStoreOfItsOwnPicturesHasNoPicturesPage) {
    Saver saver("No Pictures Page", "");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    EXPECT_EQ(::GetDlgItem(c.dialog, IDD_PAGE_PICTURES), nullptr);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

// Add...: the folder chooser's file name box takes a typed folder, and its OK
// button chooses it. The chooser of the settings dialog's process.
HWND waitForFolderChooser(DWORD pid) {
    return waitForWindow(pid, "#32770", "Choose a folder of pictures for the show", kWait);
}

// Asks the page for a folder and types it into the chooser; true once the
// chooser has closed.
bool addThroughChooser(const Configure& c, const std::wstring& folder) {
    ::PostMessageA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_ADD), BM_CLICK, 0, 0);
    HWND chooser = waitForFolderChooser(c.process.id());
    if (chooser == nullptr)
        return false;
    // The file name box: the chooser's own edit control (not one inside a
    // combo box or the browser).
    // It is found as soon as it exists: wait until it is shown with its
    // controls in place.
    HWND edit = nullptr;
    const DWORD shown = ::GetTickCount();
    while (edit == nullptr && ::GetTickCount() - shown < kWait) {
        for (HWND child = ::GetWindow(chooser, GW_CHILD); child != nullptr && edit == nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            if (className(child) == "Edit" && ::IsWindowVisible(child) &&
                ::IsWindowVisible(chooser) && ::IsWindowEnabled(::GetDlgItem(chooser, IDOK)))
                edit = child;
        if (edit == nullptr)
            ::Sleep(20);
    }
    if (edit == nullptr)
        return false;
    ::SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    ::PostMessageA(::GetDlgItem(chooser, IDOK), BM_CLICK, 0, 0);
    const DWORD start = ::GetTickCount();
    while (::IsWindow(chooser) && ::GetTickCount() - start < kWait)
        ::Sleep(20);
    return !::IsWindow(chooser);
}

// The text of the message box the page shows next, which it then closes;
// empty when none comes within the wait.
std::string nextMessage(const Configure& c, DWORD waitMs) {
    HWND box = waitForMessageBox(c.process.id(), waitMs);
    if (box == nullptr)
        return {};
    const std::string text = messageBoxText(box);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    const DWORD start = ::GetTickCount();
    while (::IsWindow(box) && ::GetTickCount() - start < kWait)
        ::Sleep(20);
    return text;
}

std::string escapedJson(const std::string& text) {
    std::string out;
    for (char ch : text)
        out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return out;
}

// Add... says why it refuses a folder: one the list holds already (in
// another case, with a separator at the end) and a 65th; a folder named like
// a variable is kept literally.
TEST(PicturesPage, AddSaysWhyItRefusesAFolderAndKeepsAChosenOneLiteral) {
    TempDir folders;
    const std::string photos = folders.path() + "Photos";
    const std::string variable = folders.path() + "%TEMP%x";
    ASSERT_TRUE(::CreateDirectoryA(photos.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(variable.c_str(), nullptr));
    std::string list = "\"" + escapedJson(photos) + "\"";
    for (int i = 1; i < 64; ++i)
        list += ", \"D:\\\\f" + std::to_string(i) + "\"";
    Saver saver("Pictures Add", "\"userFolders\": {\"folders\": [" + list + "]}");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND listBox = pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_LIST);
    ASSERT_EQ(::SendMessageW(listBox, LB_GETCOUNT, 0, 0), 64);

    std::wstring lower;
    for (char ch : photos + "\\")
        lower.push_back(static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(ch))));
    ASSERT_TRUE(addThroughChooser(c, lower));
    EXPECT_NE(nextMessage(c, kWait).find("The list holds this folder already."), std::string::npos);
    const std::wstring wideVariable(variable.begin(), variable.end());
    ASSERT_TRUE(addThroughChooser(c, wideVariable));
    EXPECT_NE(nextMessage(c, kWait).find("The list holds 64 folders"), std::string::npos);
    EXPECT_EQ(::SendMessageW(listBox, LB_GETCOUNT, 0, 0), 64);

    // With room made, the folder named like a variable goes in literally.
    ::SendMessageW(listBox, LB_SETCURSEL, 63, 0);
    ::SendMessageA(pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_REMOVE), BM_CLICK, 0, 0);
    ASSERT_TRUE(addThroughChooser(c, wideVariable));
    EXPECT_EQ(nextMessage(c, 1000), "");
    const std::wstring kept = L"\\\\?\\" + wideVariable;
    EXPECT_EQ(listTexts(listBox).back(), kept);
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);

    std::vector<uint8_t> stored;
    ASSERT_TRUE(readRegBinary(saver.options(), "Folders", stored));
    FolderSource source;
    ASSERT_TRUE(decodeFolderSource(stored.data(), stored.size(), source));
    ASSERT_EQ(source.folders.size(), 64u);
    EXPECT_EQ(source.folders.back(), "\\\\?\\" + variable);
    // Only the folders were changed: the caption value stays unwritten.
    DWORD caption = 0;
    EXPECT_FALSE(readRegDword(saver.options(), "FolderCaptions", caption));
}

// OK on a page left as it was writes neither value, so that the store's
// defaults (and a later package's new ones) keep reaching the user.
TEST(PicturesPage, OKLeavesUntouchedValuesUnwritten) {
    Saver saver("Pictures Untouched",
                "\"userFolders\": {\"folders\": [\"%USERPROFILE%\\\\Pictures\"]}");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    std::vector<uint8_t> stored;
    EXPECT_FALSE(readRegBinary(saver.options(), "Folders", stored));
    DWORD caption = 0;
    EXPECT_FALSE(readRegDword(saver.options(), "FolderCaptions", caption));
}

// The pictures the H key took out of a folder show: the page says how many
// and gives them back with OK (an empty list is written); untouched, the
// list stays as it was.
TEST(PicturesPage, GivesTheHiddenPicturesBackOnOK) {
    Saver saver("Pictures Hidden",
                "\"userFolders\": {\"folders\": [\"%USERPROFILE%\\\\Pictures\"]}");
    HiddenPictures hidden;
    ASSERT_TRUE(hidden.add(HiddenPicture{u"C:\\Photos\\a.jpg", 10, 20}));
    ASSERT_TRUE(hidden.add(HiddenPicture{u"C:\\Photos\\b.jpg", 30, 40}));
    const std::vector<uint8_t> bytes = hidden.encode();
    writeBlock(saver, "HiddenPictures", bytes.data(), static_cast<DWORD>(bytes.size()));
    auto buttonText = [](HWND button) {
        char text[100] = {};
        ::GetWindowTextA(button, text, sizeof text);
        return std::string(text);
    };
    {
        // Cancel: nothing changes.
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        HWND button = pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_UNHIDE);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(buttonText(button), "Show 2 &hidden again");
        EXPECT_TRUE(::IsWindowEnabled(button));
        ::SendMessageA(button, BM_CLICK, 0, 0);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
        std::vector<uint8_t> stored;
        ASSERT_TRUE(readRegBinary(saver.options(), "HiddenPictures", stored));
        EXPECT_EQ(stored, bytes);
    }
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND button = pageControl(c, IDD_PAGE_PICTURES, IDC_PICTURES_UNHIDE);
    ::SendMessageA(button, BM_CLICK, 0, 0);
    EXPECT_EQ(buttonText(button), "No pictures hidden");
    EXPECT_FALSE(::IsWindowEnabled(button));
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(readRegBinary(saver.options(), "HiddenPictures", stored));
    HiddenPictures back;
    ASSERT_TRUE(back.decode(stored.data(), stored.size()));
    EXPECT_TRUE(back.empty());

    Configure again(saver);
    EXPECT_EQ(buttonText(pageControl(again, IDD_PAGE_PICTURES, IDC_PICTURES_UNHIDE)),
              "No pictures hidden");
    pressButton(again, IDCANCEL);
    EXPECT_EQ(again.finish(), 0);
}

} // namespace
