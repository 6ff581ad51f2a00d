// The settings dialog as the system opens it: "<engine> /c" beside a store made
// by kestrel-pack.exe. The tests find the dialog, look at its tabs, pages and
// banner, switch pages and press OK or Cancel as a person would, and then read
// the user's settings from the registry.
#include "tests/win/dialog/dialog_util.h"

using namespace dialog_test;

namespace {

// Each case opens the dialog for a fresh saver and checks three things: the tab captions in order,
// the set of page ids that exist, and which page is visible for each tab. When a case gives no
// items, the saver gets two still images. The "no still images" case has only videos, so
// Transitions and Wallpaper disappear even though its flags ask for Transitions.
TEST(SettingsDialog, PagesFollowTheFlagsInTheirOrder) {
    const struct {
        const char* what;
        std::string extra;
        std::string items;
        std::vector<std::string> tabs;
        std::vector<int> pages;
    } cases[] = {
        {"every page",
         R"("readMe": "readme.rtf")",
         "",
         {"Options", "Transitions", "Wallpaper", "Read Me", "About"},
         {kOptionsPage, kTransitionsPage, kWallpaperPage, kReadMePage, kAboutPage}},
        {"the tool's defaults",
         "",
         "",
         {"Options", "Transitions", "Wallpaper", "About"},
         {kOptionsPage, kTransitionsPage, kWallpaperPage, kAboutPage}},
        {"transitions without options",
         R"("pages": {"options": false, "transitions": true, "wallpaper": false})",
         "",
         {"About"},
         {kAboutPage}},
        {"no still images",
         R"("pages": {"transitions": true})",
         R"([{"video": "clip.avi"}, {"video": "other.avi"}])",
         {"Options", "About"},
         {kOptionsPage, kAboutPage}},
        {"read me alone",
         R"("readMe": "readme.rtf", "pages": {"options": false, "wallpaper": false})",
         "",
         {"Read Me", "About"},
         {kReadMePage, kAboutPage}},
    };
    // Numbering the title keeps each case's saver distinct from the others in the loop.
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Saver saver("Page Order " + std::to_string(n++), t.extra,
                    t.items.empty() ? R"([{"image": "a.bmp"}, {"image": "b.bmp"}])" : t.items);
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr) << "no settings dialog";
        EXPECT_EQ(tabTexts(c), t.tabs);
        // Both lists are sorted before comparing because only the tab captions are checked for
        // order; existingPages is compared as a set.
        std::vector<int> expected = t.pages;
        std::sort(expected.begin(), expected.end());
        std::vector<int> existing = existingPages(c);
        std::sort(existing.begin(), existing.end());
        EXPECT_EQ(existing, expected);
        // Before any click, only the first tab's page may be visible.
        EXPECT_EQ(waitForVisiblePages(c, {t.pages.front()}), std::vector<int>{t.pages.front()});
        // Every tab shows its own page, and only that one.
        for (int i = static_cast<int>(t.pages.size()) - 1; i >= 0; --i) {
            clickTab(c, i);
            EXPECT_EQ(waitForVisiblePages(c, {t.pages[i]}), std::vector<int>{t.pages[i]})
                << "tab " << i;
        }
        // Cancel ends the dialog, and finish must report exit code 0.
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

TEST(SettingsDialog, CaptionAndBanner) {
    {
        // With a banner, the banner area stays as a hidden placeholder. The visible view must
        // cover exactly the same rectangle.
        Saver saver("Ocean", R"("banner": "banner.bmp")");
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr) << "no dialog captioned \"Ocean Screen Saver\"";
        HWND area = ::GetDlgItem(c.dialog, kBannerAreaId);
        HWND view = ::GetDlgItem(c.dialog, kBannerViewId);
        ASSERT_NE(area, nullptr) << "not the frame with the banner area";
        EXPECT_FALSE(::IsWindowVisible(area));
        ASSERT_NE(view, nullptr) << "no banner view";
        EXPECT_TRUE(::IsWindowVisible(view));
        RECT a{}, v{};
        ::GetWindowRect(area, &a);
        ::GetWindowRect(view, &v);
        EXPECT_TRUE(::EqualRect(&a, &v));
        // The banner's yellow reaches the view's middle (the picture is stretched).
        RECT mid{(v.left + v.right) / 2, (v.top + v.bottom) / 2, (v.left + v.right) / 2 + 1,
                 (v.top + v.bottom) / 2 + 1};
        ::SetForegroundWindow(c.dialog);
        ::RedrawWindow(c.dialog, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // The engine's drawing reaches the screen a moment later than its
        // paint returns: look until it is there (the guard only ends a wait).
        uint32_t shown = captureScreen(mid).at(0);
        // Polls every 20 ms for at most 5000 ms. The unsigned tick difference stays correct across
        // a counter wrap.
        for (DWORD start = ::GetTickCount(); shown != 0xFAC800u && ::GetTickCount() - start < 5000;
             shown = captureScreen(mid).at(0))
            ::Sleep(20);
        EXPECT_EQ(shown, 0xFAC800u);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
    {
        // Without a banner the dialog has neither banner control, but it still has its tab
        // control.
        Saver saver("Plain Lake", "");
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(::GetDlgItem(c.dialog, kBannerAreaId), nullptr)
            << "the banner frame without a banner";
        EXPECT_EQ(::GetDlgItem(c.dialog, kBannerViewId), nullptr);
        EXPECT_NE(::GetDlgItem(c.dialog, kTabsId), nullptr);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

TEST(SettingsDialog, OkSavesTheSettingsCancelAndCloseWriteNothing) {
    // These defaults are traced below. Delay 8 lands in Display's first int32 and order 1 in its
    // third; sensitivity 2 lands in Mouse's first.
    const std::string defaults =
        R"("defaults": {"display": {"delay": 8, "order": 1}, "mouse": {"sensitivity": 2}})";
    {
        SCOPED_TRACE("OK");
        Saver saver("Saved Show", defaults);
        // A user value already kept is carried through unchanged.
        const uint8_t userImages[32] = {3, 0, 0, 0, 1};
        HKEY k = nullptr;
        ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, saver.options().c_str(), &k), ERROR_SUCCESS);
        ::RegSetValueExA(k, "Images", 0, REG_BINARY, userImages, sizeof userImages);
        ::RegCloseKey(k);

        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        // OK writes every value in kOptionValues, each with its listed size.
        for (const auto& v : kOptionValues) {
            std::vector<uint8_t> data;
            ASSERT_TRUE(readRegBinary(saver.options(), v.name, data)) << v.name;
            EXPECT_EQ(data.size(), v.size) << v.name;
        }
        std::vector<uint8_t> display, images, mouse;
        readRegBinary(saver.options(), "Display", display);
        readRegBinary(saver.options(), "Images", images);
        readRegBinary(saver.options(), "Mouse", mouse);
        // Copies the first 16 bytes of Display as four int32s; only d[0] and d[2] are checked.
        int32_t d[4] = {};
        std::memcpy(d, display.data(), sizeof d);
        EXPECT_EQ(d[0], 8);
        EXPECT_EQ(d[2], 1);
        EXPECT_EQ(images, std::vector<uint8_t>(userImages, userImages + 32));
        int32_t m[2] = {};
        std::memcpy(m, mouse.data(), sizeof m);
        EXPECT_EQ(m[0], 2);
        DWORD runtime = 0;
        // OK stores settings only; it must not create the runtime's NextIVA value.
        EXPECT_FALSE(readRegDword(saver.key() + "\\Runtime", "NextIVA", runtime));
    }
    {
        SCOPED_TRACE("Cancel");
        Saver saver("Cancelled Show", defaults);
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
        // Cancel leaves no option value at all, not even the defaults.
        EXPECT_FALSE(anyOptionValue(saver));
    }
    {
        SCOPED_TRACE("closing the window");
        Saver saver("Closed Show", defaults);
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        ::PostMessageA(c.dialog, WM_CLOSE, 0, 0);
        EXPECT_EQ(c.finish(), 0);
        EXPECT_FALSE(anyOptionValue(saver));
    }
    {
        SCOPED_TRACE("OK without the Options page");
        // With the Options page switched off, even OK writes no option values.
        Saver saver("Fixed Show", R"("pages": {"options": false})");
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        EXPECT_FALSE(anyOptionValue(saver));
    }
}

} // namespace
