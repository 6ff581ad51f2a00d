// tiller.exe as the user starts it: one instance, the tray menu, the
// start-up option, and links handed over by another process.
#include "common/hand_off.h"
#include "control/resource.h"
#include "control/saver_catalog_win.h"
#include "control/tray_icon_win.h"
#include "tests/win/control/control_util.h"
#include "tests/win/control/tiller_process.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <prsht.h>

using namespace controltest;
using harness::Process;

namespace {

// Per-user registry key where tiller keeps its options. The random-pick test writes
// RandomPickAtStart here before starting tiller and reads it back after the menu command, then
// deletes the whole tree.
constexpr const char* kOptionsKey = "Software\\Halcyon Software\\tiller\\Options";

// Waits up to kWait for a window of the given process with the system popup-menu class "#32768",
// whatever its title. Callers treat a null result as no menu having opened.
HWND waitForPopupMenu(DWORD pid) {
    return harness::waitForWindow(pid, "#32768", nullptr, kWait);
}

// The Tiller fixture starts the first instance and waits for its window. The second start must end
// by itself within kWait, leave the first instance's window alive and never show a top-level
// window of its own; its exit code is not checked.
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

// The first instance's About sheet is open and a window of this test process is brought to the
// front. A second start must then make the sheet the foreground window.
TEST(TillerProcess, ASecondStartBringsTheOpenAboutSheetForward) {
    SystemSettingsScope settings;
    Tiller first;
    ::PostMessageA(first.window, WM_COMMAND, ID_ABOUT, 0);
    HWND sheet =
        harness::waitForWindow(first.process.id(), nullptr, "About Rerori Rudar Azorire", kWait);
    ASSERT_NE(sheet, nullptr);
    // Finding the sheet is not enough, because it may exist before it is shown; the foreground
    // checks below need it visible.
    ASSERT_TRUE(pumpUntil([&] { return ::IsWindowVisible(sheet) != FALSE; }));

    // Something else in front first.
    HWND other = ::CreateWindowExA(0, "STATIC", "in front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                   nullptr, nullptr, nullptr, nullptr);
    ::SetForegroundWindow(other);
    pumpPending();
    // This confirms the starting state, so a foreground sheet later can only come from the second
    // start.
    ASSERT_EQ(::GetForegroundWindow(), other);

    Process second;
    ASSERT_TRUE(second.start(harness::binDir() + "tiller.exe", ""));
    DWORD code = 1;
    ASSERT_TRUE(second.waitExit(kWait, code));
    // Waited for only after the second process has exited, with a shorter 5-second limit.
    EXPECT_TRUE(pumpUntil([&] { return ::GetForegroundWindow() == sheet; }, 5000));
    ::DestroyWindow(other);

    ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    // The sheet must be gone before the Tiller destructor posts ID_EXIT and expects exit code 0.
    EXPECT_TRUE(pumpUntil([&] { return !::IsWindow(sheet); }));
}

// Posting the tray message with WM_RBUTTONUP in lParam, as for a right-click on the icon, must
// open a popup menu in tiller's process.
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

// With RandomPickAtStart set to 1 before start, tiller must write a default screen saver by
// itself. The fake saver copied into the Windows directory ensures that at least one candidate
// exists.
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
    // A REG_DWORD of 1 turns the option on.
    const DWORD on = 1;
    ::RegSetValueExA(key, "RandomPickAtStart", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                     sizeof on);
    ::RegCloseKey(key);

    {
        // The inner block ends tiller, whose exit code is checked by the destructor, before the
        // key tree and the copied file are removed.
        Tiller t;
        // The window is listed while it is still being created.
        EXPECT_TRUE(pumpUntil([] { return !registrySaver().empty(); }));
        // The chosen path must be one of the savers the catalog finds; only when the catalog holds
        // exactly one entry is it known which, and then it must be the copied file.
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
        // The value is preset to 7, neither 0 nor 1, so only a real read of 0 passes; the menu
        // command toggles the option from 1 to 0.
        DWORD value = 7;
        EXPECT_TRUE(harness::readRegDword(kOptionsKey, "RandomPickAtStart", value));
        EXPECT_EQ(value, 0u);
    }
    harness::deleteRegTree("Software\\Halcyon Software");
    ::DeleteFileA(installed.c_str());
}

TEST(TillerProcess, OpensAHandedOffWebLinkWithTheShellAndDropsOtherTexts) {
    SystemSettingsScope settings;
    harness::TempDir dir;
    const std::string browser = installSaver(dir, "browser.exe");
    // Both the program path and %1 are quoted, which is why the recorded run shows the link in
    // quotes.
    HttpHandlerScope handler("\"" + browser + "\" \"%1\"");
    ASSERT_TRUE(handler.ok());

    Tiller t;
    setHandOffEntry("C:\\Windows\\notepad.exe");
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    // The emptied entry shows that tiller took the message; the single recorded run checked at the
    // end shows that nothing was started for the path.
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));

    setHandOffEntry("http://www.example.com/gallery?item=2");
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));
    EXPECT_EQ(saverRuns(dir, 1),
              std::vector<std::string>{"browser.exe \"http://www.example.com/gallery?item=2\""});
}

} // namespace

namespace {

// The system version that Wine reports to the programs started while this
// lives (HKEY_CURRENT_USER\Software\Wine "Version"; none: Wine's default).
class WineVersionScope {
public:
    // Remembers whether the value existed and its text, then sets it or deletes it; the destructor
    // puts back the old text or deletes the value again. Copying is deleted so the restore happens
    // only once.
    explicit WineVersionScope(const char* version) {
        had_ = hasRegValue(kKey, kValue);
        old_ = regString(kKey, kValue);
        if (version)
            setRegString(kKey, kValue, version);
        else
            deleteRegValue(kKey, kValue);
    }
    ~WineVersionScope() {
        if (had_)
            setRegString(kKey, kValue, old_);
        else
            deleteRegValue(kKey, kValue);
    }
    WineVersionScope(const WineVersionScope&) = delete;
    WineVersionScope& operator=(const WineVersionScope&) = delete;

private:
    static constexpr const char* kKey = "Software\\Wine";
    static constexpr const char* kValue = "Version";
    bool had_ = false;
    std::string old_;
};

// EnumChildWindows callback: it stores, through the LPARAM pointer, the first child that holds an
// IDC_COPY control, and returns FALSE to stop there; TRUE goes on to the next child.
BOOL CALLBACK findCopyPage(HWND child, LPARAM found) {
    if (::GetDlgItem(child, IDC_COPY) == nullptr)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = child;
    return FALSE;
}

// Opens the About sheet of a running tiller, presses Copy To Clipboard on
// its System Info page and closes it again; returns the copied text.
std::string copySystemInfo(const Tiller& t) {
    // The clipboard is emptied first, so the later wait sees only text copied by this press, not
    // text left by an earlier case.
    if (::OpenClipboard(nullptr)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    ::PostMessageA(t.window, WM_COMMAND, ID_ABOUT, 0);
    HWND sheet =
        harness::waitForWindow(t.process.id(), nullptr, "About Rerori Rudar Azorire", kWait);
    if (!sheet)
        return "no sheet";
    ::SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    // The page window is searched for repeatedly, because it may not exist as soon as
    // PSM_SETCURSEL selects the second page.
    HWND page = nullptr;
    pumpUntil([&] {
        ::EnumChildWindows(sheet, findCopyPage, reinterpret_cast<LPARAM>(&page));
        return page != nullptr;
    });
    std::string text;
    // BN_CLICKED is sent as the button itself would send it, with the button's handle in lParam.
    if (page) {
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_COPY, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(page, IDC_COPY)));
        // The assignment inside the predicate keeps the last clipboard read. If nothing arrives
        // before the timeout, text stays empty and the caller's line-count check fails.
        pumpUntil([&] { return !(text = clipboardText()).empty(); });
    }
    ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    pumpUntil([&] { return !::IsWindow(sheet); });
    return text;
}

// Splits on CRLF. A trailing piece with no CRLF is kept with " (no line end)" appended, so a
// missing final line end fails the comparisons: "A\r\nB" gives {"A", "B (no line end)"}, "A\r\n"
// gives {"A"}, and "" gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(text.substr(at, end - at));
    if (at < text.size())
        out.push_back(text.substr(at) + " (no line end)");
    return out;
}

// For each Wine version a new tiller is started. The copied System Info must have 18 lines: a
// heading, its underline, three platform lines from the table and 13 lines checked by prefix only.
TEST(TillerProcess, TheSystemInfoNamesTheSystemWineReports) {
    struct Case {
        const char* wineVersion; // null: Wine's default
        const char* platform;
        const char* version;
        const char* servicePack;
    };
    const Case cases[] = {
        {"winxp", "Windows XP Professional", "5.1.2600", "Service Pack 3"},
        {"winxp64", "Windows XP Professional", "5.2.3790", "Service Pack 2"},
        {"win2003", "Windows Server 2003", "5.2.3790", "Service Pack 2"},
        {"vista", "Windows Vista", "6.0.6002", "Service Pack 2"},
        {"win2008", "Windows Server 2008", "6.0.6002", "Service Pack 2"},
        {"win81", "Windows 8.1", "6.3.9600", ""},
        {"win10", "Windows 10", "10.0.18362", ""},
        {nullptr, "Windows 7", "6.1.7601", "Service Pack 1"},
    };
    SystemSettingsScope settings;
    for (const Case& c : cases) {
        const char* name = c.wineVersion ? c.wineVersion : "default";
        std::string text;
        {
            // The scope and the Tiller share a block, so tiller starts after the value is set and
            // ends before it is restored; each case begins from the original value.
            WineVersionScope version(c.wineVersion);
            Tiller t;
            ASSERT_NE(t.window, nullptr) << name;
            text = copySystemInfo(t);
        }
        const std::vector<std::string> got = lines(text);
        // ASSERT stops the whole test at the first wrong count, because the indexing below needs
        // all 18 lines.
        ASSERT_EQ(got.size(), 18u) << name << "\n" << text;
        EXPECT_EQ(got[0], "SYSTEM INFORMATION");
        EXPECT_EQ(got[1], "==================");
        EXPECT_EQ(got[2], std::string("Windows Platform: ") + c.platform) << name;
        EXPECT_EQ(got[3], std::string("Windows Version: ") + c.version) << name;
        EXPECT_EQ(got[4], std::string("Additional Platform Info: ") + c.servicePack) << name;
        const char* labels[] = {"Windows Directory: ",
                                "System Directory: ",
                                "Temp Directory: ",
                                "Display Resolution: ",
                                "Display Depth: ",
                                "Physical RAM: ",
                                "Page File Size: ",
                                "Virtual Memory: ",
                                "Free Disk Space: ",
                                "Free Disk Space (User): ",
                                "Processor: ",
                                "Internet Explorer Version: ",
                                "Rerori Rudar Azorire Version: 1.0.0.0"};
        // rfind(label, 0) == 0 is a prefix test, matching only at position 0. The last label
        // carries the full version number, so that line must begin with it exactly.
        for (size_t i = 0; i < std::size(labels); ++i)
            EXPECT_EQ(got[5 + i].rfind(labels[i], 0), 0u) << name << ": " << got[5 + i];
    }
}

} // namespace

namespace {

// Stand-in screen savers in the System and Windows directories, removed
// again at the end.
struct InstalledSavers {
    InstalledSavers() {
        char dir[MAX_PATH];
        ::GetSystemDirectoryA(dir, MAX_PATH);
        system = std::string(dir) + "\\kestrel-test-sys.scr"; // "Fake Show"
        ::GetWindowsDirectoryA(dir, MAX_PATH);
        windows = std::string(dir) + "\\kestrel-test-win.scr"; // no string 1
        EXPECT_TRUE(harness::copyFile(fakeSaver("named"), system));
        EXPECT_TRUE(harness::copyFile(fakeSaver("unnamed"), windows));
    }
    ~InstalledSavers() {
        ::DeleteFileA(system.c_str());
        ::DeleteFileA(windows.c_str());
    }
    std::string system;
    std::string windows;
};

// Posts a menu command id to tiller's window without waiting for it to be handled.
void post(const Tiller& t, int id) {
    ::PostMessageA(t.window, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

// Tiller's commands switch the system screen-saver state and choose defaults. On exit, tiller
// turns the screen saver on when a default is set and leaves it off when none is.
TEST(TillerProcess, CommandsChangeTheSystemsSettingsAndExitRestoresTheScreenSaver) {
    SystemSettingsScope settings;
    InstalledSavers savers;
    // Starting from active lets the first ID_DISABLE show a visible change.
    setScreenSaverActive(true);
    {
        Tiller t;
        ASSERT_NE(t.window, nullptr);

        post(t, ID_DISABLE);
        ASSERT_TRUE(pumpUntil([] { return !screenSaverActive(); }));

        // Set Default through the menu: its submenu lists "Fake Show" (System
        // directory) before "kestrel-test-win".
        ::PostMessageA(t.window, TrayIcon::kTrayMessage, 0, WM_RBUTTONUP);
        HWND popup = harness::waitForWindow(t.process.id(), "#32768", nullptr, kWait);
        ASSERT_NE(popup, nullptr) << "no menu";
        // The keys reach the menu's loop whichever of its windows they are
        // posted to: S opens the submenu at its first item, Enter chooses it.
        ::PostMessageA(popup, WM_KEYDOWN, 'S', 0);
        // A predicate that never holds makes pumpUntil simply pump for 500 ms, giving the submenu
        // time to open before Enter.
        pumpUntil([] { return false; }, 500);
        ::PostMessageA(popup, WM_KEYDOWN, VK_RETURN, 0);
        ASSERT_TRUE(pumpUntil([] { return !registrySaver().empty(); }));
        EXPECT_EQ(registrySaver(), savers.system);
        // The profile is written just after the registry, by the other process.
        EXPECT_TRUE(pumpUntil([&] { return iniSaver() == shortPath(savers.system); }))
            << iniSaver();
        EXPECT_TRUE(pumpUntil([] { return screenSaverActive(); }));

        // Change Now picks one of the two; the state stays.
        clearDefaultSaver();
        post(t, ID_CHANGE_NOW);
        ASSERT_TRUE(pumpUntil([] { return !registrySaver().empty(); }));
        EXPECT_TRUE(registrySaver() == savers.system || registrySaver() == savers.windows)
            << registrySaver();
        EXPECT_TRUE(pumpUntil([] { return iniSaver() == shortPath(registrySaver()); }))
            << iniSaver();
        // Checked once rather than waited for, because Change Now must leave the active state as
        // it was.
        EXPECT_TRUE(screenSaverActive());

        post(t, ID_DISABLE);
        EXPECT_TRUE(pumpUntil([] { return !screenSaverActive(); }));
        post(t, ID_ENABLE);
        EXPECT_TRUE(pumpUntil([] { return screenSaverActive(); }));
        // Only the switch to off is checked here; the two-hour limit itself is not observed.
        post(t, ID_DISABLE_2_HOURS);
        EXPECT_TRUE(pumpUntil([] { return !screenSaverActive(); }));
    }
    // Exit with a default: the screen saver is on again.
    EXPECT_TRUE(screenSaverActive());

    // Exit without one: off.
    clearDefaultSaver();
    {
        Tiller t;
        ASSERT_NE(t.window, nullptr);
    }
    // The block above left the screen saver on. A tiller that starts and exits with no default set
    // must leave it off.
    EXPECT_FALSE(screenSaverActive());
}

} // namespace
