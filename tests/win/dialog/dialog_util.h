#pragma once
// Helpers for the settings dialog tests: a screen saver packed by
// kestrel-pack.exe beside a copy of the engine, the engine in Configure mode
// with its dialog, and requests to the engine's controls that carry pointers
// (made in memory inside the engine's process).
#include "tests/win/harness/win_harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace dialog_test {

using namespace harness;

inline constexpr DWORD kWait = 30000; // guards against hangs only
inline constexpr int kTabsId = 1001;
inline constexpr int kBannerAreaId = 1093;
inline constexpr int kBannerViewId = 100;
inline constexpr int kOptionsPage = 136, kTransitionsPage = 113, kWallpaperPage = 135,
                     kReadMePage = 115, kAboutPage = 111;

inline const char* const kPublisher = "Kestrel Dialog Tests";

// The eight Options values and their sizes.
inline const struct {
    const char* name;
    size_t size;
} kOptionValues[] = {{"Display", 16}, {"Images", 32},    {"Captions", 104},
                     {"Videos", 16},  {"Animations", 4}, {"BackgroundAudio", 12},
                     {"Mouse", 8},    {"Effects", 2856}};

inline std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// A screen saver in a folder of its own: <title>.ibx packed from a manifest
// (title, publisher, the extra fields given, and the items given), a copy of
// the engine named <title>.scr, and its registry key cleared before and after.
struct Saver {
    TempDir dir;
    std::string title;
    std::string key() const { return std::string("Software\\") + kPublisher + "\\" + title; }
    std::string options() const { return key() + "\\Options"; }
    std::string engine() const { return dir.path() + title + ".scr"; }

    Saver(std::string t, const std::string& extra,
          const std::string& items =
              R"([{"image": "a.bmp"}, {"image": "b.bmp"}, {"image": "c.bmp"}])")
        : title(std::move(t)) {
        deleteRegTree(key());
        EXPECT_TRUE(writeFile(dir.path() + "a.bmp", solidBmp(16, 12, 200, 30, 30)));
        EXPECT_TRUE(writeFile(dir.path() + "b.bmp", solidBmp(17, 12, 30, 200, 30)));
        EXPECT_TRUE(writeFile(dir.path() + "c.bmp", solidBmp(18, 12, 30, 30, 200)));
        EXPECT_TRUE(writeFile(dir.path() + "banner.bmp", solidBmp(64, 9, 250, 200, 0)));
        EXPECT_TRUE(writeFile(dir.path() + "readme.rtf", bytesOf("{\\rtf1 Read me.}")));
        std::string json = "{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher +
                           "\", " + (extra.empty() ? "" : extra + ", ") + "\"items\": " + items +
                           "}";
        EXPECT_TRUE(writeFile(dir.path() + "show.json", bytesOf(json)));
        Process tool;
        std::string args = "build show.json -o \"" + title + ".ibx\"";
        EXPECT_TRUE(tool.start(binDir() + "kestrel-pack.exe", args, dir.path()));
        DWORD code = 1;
        EXPECT_TRUE(tool.waitExit(kWait, code));
        EXPECT_EQ(code, 0u) << json;
        EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", engine()));
    }
    ~Saver() { deleteRegTree(key()); }
};

// The engine in Configure mode and its settings dialog.
struct Configure {
    Process process;
    HWND dialog = nullptr;

    explicit Configure(const Saver& saver) : Configure(saver.engine(), saver.title) {}
    // An engine and the title its store gives.
    Configure(const std::string& engine, const std::string& title) {
        EXPECT_TRUE(process.start(engine, "/c"));
        dialog = waitForWindow(process.id(), "#32770", (title + " Screen Saver").c_str(), kWait);
        // The dialog is found as soon as it exists; drive it only once it is
        // shown and active with its first control focused, as a person
        // would, or the dialog's own start-up focus would undo the first
        // click.
        const DWORD start = ::GetTickCount();
        while (dialog && !ready() && ::GetTickCount() - start < kWait)
            ::Sleep(20);
    }
    bool ready() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::IsWindowVisible(dialog) &&
               ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) &&
               info.hwndActive == dialog && info.hwndFocus != nullptr;
    }
    // Waits for the end of the engine; its exit code, or -1 when it kept running.
    long finish() {
        DWORD code = 0;
        return process.waitExit(kWait, code) ? static_cast<long>(code) : -1;
    }
};

inline LRESULT sendWithin(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, kWait, &result);
    return static_cast<LRESULT>(result);
}

inline std::vector<std::string> tabTexts(const Configure& c) {
    HWND tabs = ::GetDlgItem(c.dialog, kTabsId);
    std::vector<std::string> texts;
    const int n = static_cast<int>(sendWithin(tabs, TCM_GETITEMCOUNT, 0, 0));
    RemoteBlock block(c.process.id(), sizeof(TCITEMA) + 64);
    for (int i = 0; i < n; ++i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = reinterpret_cast<char*>(block.address() + sizeof item);
        item.cchTextMax = 64;
        char text[64] = {};
        EXPECT_TRUE(block.write(&item, sizeof item));
        EXPECT_TRUE(block.write(text, sizeof text, sizeof item));
        sendWithin(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(block.address()));
        EXPECT_TRUE(block.read(text, sizeof text, sizeof item));
        text[63] = 0;
        texts.emplace_back(text);
    }
    return texts;
}

// Clicks the middle of tab `index`, as the mouse would.
inline void clickTab(const Configure& c, int index) {
    HWND tabs = ::GetDlgItem(c.dialog, kTabsId);
    RemoteBlock block(c.process.id(), sizeof(RECT));
    sendWithin(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(block.address()));
    RECT r{};
    ASSERT_TRUE(block.read(&r, sizeof r));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    sendWithin(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    sendWithin(tabs, WM_LBUTTONUP, 0, at);
}

// The pages that are shown, by their child IDs.
inline std::vector<int> visiblePages(const Configure& c) {
    std::vector<int> ids;
    for (int id : {kOptionsPage, kTransitionsPage, kWallpaperPage, kReadMePage, kAboutPage}) {
        HWND page = ::GetDlgItem(c.dialog, id);
        if (page && ::IsWindowVisible(page))
            ids.push_back(id);
    }
    return ids;
}

// The shown pages once they equal `expected`, or as they are after the guard.
inline std::vector<int> waitForVisiblePages(const Configure& c, const std::vector<int>& expected) {
    const DWORD start = ::GetTickCount();
    std::vector<int> now = visiblePages(c);
    while (now != expected && ::GetTickCount() - start < 5000) {
        ::Sleep(20);
        now = visiblePages(c);
    }
    return now;
}

inline std::vector<int> existingPages(const Configure& c) {
    std::vector<int> ids;
    for (int id : {kOptionsPage, kTransitionsPage, kWallpaperPage, kReadMePage, kAboutPage})
        if (::GetDlgItem(c.dialog, id))
            ids.push_back(id);
    return ids;
}

inline void pressButton(const Configure& c, int id) {
    ::PostMessageA(::GetDlgItem(c.dialog, id), BM_CLICK, 0, 0);
}

// The Options page's grid and its rows window.
inline constexpr int kGridId = 100;
inline constexpr int kRowsId = 30000;

inline HWND rowsOf(const Configure& c) {
    HWND page = ::GetDlgItem(c.dialog, kOptionsPage);
    HWND grid = page ? ::GetDlgItem(page, kGridId) : nullptr;
    return grid ? ::GetDlgItem(grid, kRowsId) : nullptr;
}

// The rows window of a dialog the test has just started; a failure of the test
// when the dialog did not open (the caller stops on a null window).
inline HWND optionRows(const Configure& c) {
    EXPECT_NE(c.dialog, nullptr);
    return c.dialog ? rowsOf(c) : nullptr;
}

// An item's editor: the child of the rows window whose ID is the item's number
// (items are numbered 1, 2, 3, ... in the order the rows were added).
inline HWND editor(HWND rows, int number) {
    return ::GetDlgItem(rows, number);
}

inline bool shown(HWND w) {
    return w && ::IsWindowVisible(w);
}

inline void key(HWND w, UINT vk) {
    sendWithin(w, WM_KEYDOWN, vk, 1);
    sendWithin(w, WM_KEYUP, vk, 0xC0000001);
}

inline std::vector<int32_t> readInts(const Saver& s, const char* value) {
    std::vector<uint8_t> data;
    if (!readRegBinary(s.options(), value, data))
        return {};
    std::vector<int32_t> ints(data.size() / 4);
    std::memcpy(ints.data(), data.data(), ints.size() * 4);
    return ints;
}

inline void writeBlock(const Saver& s, const char* value, const void* data, DWORD size) {
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, s.options().c_str(), &k), ERROR_SUCCESS);
    ::RegSetValueExA(k, value, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(k);
}

// The grid's fonts as the grid makes them: the menu font's height, weight and
// italic flag, in Tahoma when it is installed.
inline HFONT gridFont(bool bold) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONTA lf{};
    lf.lfHeight = metrics.lfMenuFont.lfHeight;
    lf.lfWeight = bold ? FW_BOLD : metrics.lfMenuFont.lfWeight;
    lf.lfItalic = metrics.lfMenuFont.lfItalic;
    HDC screen = ::GetDC(nullptr);
    lf.lfCharSet = static_cast<BYTE>(::GetTextCharset(screen));
    ::ReleaseDC(nullptr, screen);
    std::strcpy(lf.lfFaceName, "Tahoma");
    return ::CreateFontIndirectA(&lf);
}

inline SIZE textSize(HFONT font, const char* text) {
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return size;
}

inline int textWidth(HFONT font, const char* text) {
    return textSize(font, text).cx;
}

inline bool anyOptionValue(const Saver& s) {
    for (const auto& v : kOptionValues) {
        std::vector<uint8_t> data;
        if (readRegBinary(s.options(), v.name, data))
            return true;
    }
    return false;
}

} // namespace dialog_test
