// The Pictures page of a folder store, in the running engine's settings
// dialog: the store's folders (one named in Greek) in a wide-character list,
// Remove, "Include sub-folders" and the caption choice, kept for the user
// beside the Options values on OK. Stores without folders have no such page.
#include "engine/dialog/resource.h"
#include "engine/records/folder_source.h"
#include "tests/win/dialog/pages_util.h"

#include <gtest/gtest.h>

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

} // namespace
