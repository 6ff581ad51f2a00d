// tiller.exe as the user starts it: one instance, the tray menu, the
// start-up option, and links handed over by another process.
#include "common/hand_off.h"
#include "control/resource.h"
#include "control/saver_catalog_win.h"
#include "control/tray_icon_win.h"
#include "tests/win/control/control_util.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

using namespace controltest;
using harness::Process;

namespace {

constexpr DWORD kWait = 20000; // a guard against hangs, not a speed target
constexpr const char* kOptionsKey = "Software\\Halcyon Software\\tiller\\Options";

struct Tiller {
    Tiller() {
        EXPECT_TRUE(process.start(harness::binDir() + "tiller.exe", ""));
        window = harness::waitForWindow(process.id(), nullptr, kHandOffWindowTitle, kWait);
        EXPECT_NE(window, nullptr);
    }
    ~Tiller() {
        if (window)
            ::PostMessageA(window, WM_COMMAND, ID_EXIT, 0);
        DWORD code = 1;
        EXPECT_TRUE(process.waitExit(kWait, code));
        EXPECT_EQ(code, 0u);
    }
    Process process;
    HWND window = nullptr;
};

HWND waitForPopupMenu(DWORD pid) {
    return harness::waitForWindow(pid, "#32768", nullptr, kWait);
}

TEST(TillerProcess, ASecondStartEndsAndLeavesTheFirstRunning) {
    SystemSettingsScope settings;
    Tiller first;
    ASSERT_NE(first.window, nullptr);
    Process second;
    ASSERT_TRUE(second.start(harness::binDir() + "tiller.exe", ""));
    DWORD code = 1;
    ASSERT_TRUE(second.waitExit(kWait, code)) << "the second instance kept running";
    EXPECT_TRUE(::IsWindow(first.window));
    EXPECT_TRUE(harness::topLevelWindows(second.id()).empty());
}

TEST(TillerProcess, ASecondStartBringsTheOpenAboutSheetForward) {
    SystemSettingsScope settings;
    Tiller first;
    ::PostMessageA(first.window, WM_COMMAND, ID_ABOUT, 0);
    HWND sheet =
        harness::waitForWindow(first.process.id(), nullptr, "About Rerori Rudar Azorire", kWait);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return ::IsWindowVisible(sheet) != FALSE; }));

    // Something else in front first.
    HWND other = ::CreateWindowExA(0, "STATIC", "in front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                   nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(other);
    pumpPending();
    ASSERT_EQ(::GetForegroundWindow(), other);

    Process second;
    ASSERT_TRUE(second.start(harness::binDir() + "tiller.exe", ""));
    DWORD code = 1;
    ASSERT_TRUE(second.waitExit(kWait, code));
    EXPECT_TRUE(pumpUntil([&] { return ::GetForegroundWindow() == sheet; }, 5000));
    ::DestroyWindow(other);

    ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(sheet); }));
}

TEST(TillerProcess, ARightClickOnTheIconOpensTheTrayMenu) {
    SystemSettingsScope settings;
    Tiller t;
    ::PostMessageA(t.window, TrayIcon::kTrayMessage, 0, WM_RBUTTONUP);
    HWND popup = waitForPopupMenu(t.process.id());
    ASSERT_NE(popup, nullptr) << "no menu";
    // Escape closes it; the program goes on.
    ::PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindowVisible(popup); }));
}

TEST(TillerProcess, PicksARandomDefaultAtStartWhenTheOptionIsSet) {
    SystemSettingsScope settings;
    char windowsDir[MAX_PATH];
    ::GetWindowsDirectoryA(windowsDir, MAX_PATH);
    const std::string installed = std::string(windowsDir) + "\\kestrel-test-pick.scr";
    ASSERT_TRUE(harness::copyFile(fakeSaver("unnamed"), installed));
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kOptionsKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    ::RegSetValueExA(key, "RandomPickAtStart", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                     sizeof on);
    ::RegCloseKey(key);

    {
        Tiller t;
        // The window is listed while it is still being created.
        EXPECT_TRUE(pumpUntil([] { return !registrySaver().empty(); }));
        SaverCatalog installedSavers;
        buildCatalog(installedSavers);
        bool listed = false;
        for (const SaverEntry& e : installedSavers)
            listed = listed || e.path == registrySaver();
        EXPECT_TRUE(listed) << registrySaver();
        if (installedSavers.size() == 1) {
            EXPECT_EQ(registrySaver(), installed);
        }

        // The menu's option is saved where the program reads it.
        ::SendMessageA(t.window, WM_COMMAND, ID_RANDOM_AT_STARTUP, 0);
        DWORD value = 7;
        EXPECT_TRUE(harness::readRegDword(kOptionsKey, "RandomPickAtStart", value));
        EXPECT_EQ(value, 0u);
    }
    harness::deleteRegTree("Software\\Halcyon Software");
    ::DeleteFileA(installed.c_str());
}

// The web-link handler of the machine, replaced for one test.
class HttpHandlerScope {
public:
    explicit HttpHandlerScope(const std::string& command) {
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        char old[1024] = {};
        DWORD size = sizeof old - 1;
        had_ = ::RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                  &size) == ERROR_SUCCESS;
        old_ = old;
        set(command);
    }
    ~HttpHandlerScope() {
        if (!key_)
            return;
        if (had_)
            set(old_);
        else
            ::RegDeleteValueA(key_, nullptr);
        ::RegCloseKey(key_);
    }
    HttpHandlerScope(const HttpHandlerScope&) = delete;
    HttpHandlerScope& operator=(const HttpHandlerScope&) = delete;
    bool ok() const { return key_ != nullptr; }

private:
    static constexpr const char* kKey = "Software\\Classes\\http\\shell\\open\\command";
    void set(const std::string& command) {
        ::RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>(command.size() + 1));
    }
    HKEY key_ = nullptr;
    bool had_ = false;
    std::string old_;
};

TEST(TillerProcess, OpensAHandedOffWebLinkWithTheShellAndDropsOtherTexts) {
    SystemSettingsScope settings;
    harness::TempDir dir;
    const std::string browser = installSaver(dir, "browser.exe");
    HttpHandlerScope handler("\"" + browser + "\" \"%1\"");
    ASSERT_TRUE(handler.ok());

    Tiller t;
    setHandOffEntry("C:\\Windows\\notepad.exe");
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));

    setHandOffEntry("http://www.example.com/gallery?item=2");
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));
    EXPECT_EQ(saverRuns(dir, 1),
              std::vector<std::string>{"browser.exe \"http://www.example.com/gallery?item=2\""});
}

} // namespace
