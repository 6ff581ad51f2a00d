// The tray program's main window driven in-process: its menu, commands,
// timed disable, random pick, exit and the hand-off receiver.
#include "common/hand_off.h"
#include "common/hand_off_win.h"
#include "control/control_wnd_win.h"
#include "tests/win/control/control_util.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

using namespace controltest;
using harness::TempDir;

namespace {

// A main window over a folder of stand-in screen savers, with the system's
// settings restored afterwards.
struct Tray {
    // The window is only created in open(), so a test can still change options (timerDivisor,
    // extra directories, startSystemSaver) after construction. Members are built in declaration
    // order, so settings, dir and profile already exist when this body reads them. openUrl only
    // records each link in opened.
    explicit Tray(bool randomPickAtStart = false, SystemFamily family = SystemFamily::Nt) {
        ControlWnd::Options o;
        o.profile = &profile;
        o.randomPickAtStart = randomPickAtStart;
        o.directories = {dir.path()};
        o.family = family;
        o.openUrl = [this](const std::string& url) { opened.push_back(url); };
        options = std::move(o);
    }
    // The window is destroyed and pending messages run first; the members are destroyed afterwards
    // in reverse order, so settings restores the system's values last.
    ~Tray() {
        if (window) {
            window->destroy();
            pumpPending();
        }
    }
    // Creates the window; the catalogue is read at construction.
    ControlWnd& open() {
        window = std::make_unique<ControlWnd>(options);
        EXPECT_TRUE(window->create());
        return *window;
    }
    // Must be called before open(), which reads the folder's catalogue.
    std::string install(const std::string& name, const std::string& kind = "unnamed") {
        return installSaver(dir, name, kind);
    }
    // Writes the registry only; system.ini is left as it is.
    void makeDefault(const std::string& path) { setRegString(kDesktopKey, "SCRNSAVE.EXE", path); }
    void command(int id) { ::SendMessageA(window->hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0); }
    void tray(UINT mouseMessage) {
        ::SendMessageA(window->hwnd(), TrayIcon::kTrayMessage, 0, mouseMessage);
    }
    // Positions 1 to 3 are the saver submenus, whose item ids start at 1000, 2000 and 3000. The
    // tests below use 1000 for /s runs, 2000 for /c runs and 3000 to set the default.
    HMENU submenu(int position) { return ::GetSubMenu(window->menuPopup(), position); }

    SystemSettingsScope settings;
    TempDir dir;
    MemoryProfile profile;
    ControlWnd::Options options;
    std::vector<std::string> opened;
    std::unique_ptr<ControlWnd> window;
};

// The window after a timed switch-off of `minutes`: screen saver off, the
// time marked, the switched-off icon.
void expectTimedOff(ControlWnd& w, int minutes) {
    EXPECT_FALSE(screenSaverActive());
    EXPECT_EQ(w.timedDisable(), minutes);
    EXPECT_EQ(w.trayIcon().iconId(), 143);
}

// The window once switched on again: screen saver on, no time, the usual icon.
void expectOnAgain(ControlWnd& w) {
    EXPECT_TRUE(screenSaverActive());
    EXPECT_EQ(w.timedDisable(), 0);
    EXPECT_EQ(w.trayIcon().iconId(), 1);
}

TEST(ControlWindow, IsAHiddenToolWindowWithTheHandOffTitleAndTheTrayIcon) {
    Tray t;
    ControlWnd& w = t.open();
    EXPECT_EQ(harness::windowText(w.hwnd()), "Halcyon Rerori Rudar Azorire");
    EXPECT_FALSE(::IsWindowVisible(w.hwnd()));
    // A tool window gets no taskbar button, and the window is never shown.
    EXPECT_TRUE(::GetWindowLongA(w.hwnd(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(w.trayIcon().added());
    EXPECT_EQ(w.trayIcon().iconId(), 1);
    EXPECT_EQ(w.timedDisable(), 0);
    EXPECT_FALSE(w.busy());
}

// Whether the shell knows our icon: changing an icon it does not know fails.
bool shellKnowsIcon(HWND owner) {
    NOTIFYICONDATAA nid{};
    // uID 1 with the owner's handle names the icon. Only the tip flag is set, so a successful
    // check changes nothing but the tooltip.
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = owner;
    nid.uID = 1;
    nid.uFlags = NIF_TIP;
    lstrcpyA(nid.szTip, "Rerori Rudar Azorire");
    return ::Shell_NotifyIconA(NIM_MODIFY, &nid) != FALSE;
}

TEST(ControlWindow, AddsTheIconAgainWhenTheTaskbarIsCreatedAgain) {
    Tray t;
    ControlWnd& w = t.open();
    ASSERT_TRUE(shellKnowsIcon(w.hwnd()));
    // Disable changes the icon first, so the re-add can be seen to keep the current icon rather
    // than the usual one.
    t.command(ID_DISABLE);

    // A restarted shell starts with no icons and tells every top-level window.
    NOTIFYICONDATAA nid{};
    nid.cbSize = NOTIFYICONDATAA_V1_SIZE;
    nid.hWnd = w.hwnd();
    nid.uID = 1;
    // Removing the icon directly puts the shell in the state it has after a restart.
    ASSERT_TRUE(::Shell_NotifyIconA(NIM_DELETE, &nid));
    ASSERT_FALSE(shellKnowsIcon(w.hwnd()));
    ::SendMessageA(w.hwnd(), ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(shellKnowsIcon(w.hwnd()));
    EXPECT_TRUE(w.trayIcon().added());
    EXPECT_EQ(w.trayIcon().iconId(), IDI_TILLER_OFF); // the icon it had

    // A second notice while the shell still has it changes nothing.
    ::SendMessageA(w.hwnd(), ::RegisterWindowMessageA("TaskbarCreated"), 0, 0);
    EXPECT_TRUE(shellKnowsIcon(w.hwnd()));
}

TEST(ControlWindow, TheTrayDataIsSizedForTheShellVersion) {
    struct Case {
        DWORD major, minor, build;
        UINT size;
    };
    const UINT v1 = NOTIFYICONDATAA_V1_SIZE, v2 = NOTIFYICONDATAA_V2_SIZE;
    // v3 is the structure up to balloonIcon, and v4 is the whole structure.
    const UINT v3 = offsetof(TrayIcon::Data, balloonIcon), v4 = sizeof(TrayIcon::Data);
    // Shells before 5 get v1, all 5.x get v2, 6.0 before build 6000 gets v3, and 6.0.6000 and
    // later get v4. The pairs 4.72 and 5.0, and 5999 and 6000, sit on the boundaries.
    const Case cases[] = {
        {4, 0, 950, v1},  {4, 72, 3110, v1},  {5, 0, 2195, v2}, {5, 50, 4134, v2},
        {6, 0, 2600, v3}, {6, 0, 3790, v3},   {6, 0, 5999, v3}, {6, 0, 6000, v4},
        {6, 1, 7601, v4}, {10, 0, 19041, v4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notifyIconDataSize(c.major, c.minor, c.build), c.size)
            << c.major << "." << c.minor << "." << c.build;
    EXPECT_LT(v3, v4);
    const UINT running = runningNotifyIconDataSize();
    // Whatever shell is running, the chosen size must be one of the four.
    EXPECT_TRUE(running == v1 || running == v2 || running == v3 || running == v4) << running;
}

TEST(TrayMenu, WithADefaultNamesItInLaunchAndChecksItInEverySubmenu) {
    Tray t;
    const std::string photos = t.install("Photos.scr");
    t.install("Aurora.scr");
    // Listed by the name it shows, so Zebra.scr sorts between Aurora and Photos.
    t.install("Zebra.scr", "named"); // "Fake Show"
    t.makeDefault(photos);
    setScreenSaverActive(true);
    HMENU popup = t.open().prepareMenu();
    ASSERT_NE(popup, nullptr);

    EXPECT_EQ(menuText(popup, ID_LAUNCH_DEFAULT), "&Launch \"Photos\" screen saver");
    // With FALSE, GetMenuDefaultItem returns the command id instead of a position.
    EXPECT_EQ(::GetMenuDefaultItem(popup, FALSE, 0), static_cast<UINT>(ID_LAUNCH_DEFAULT));
    EXPECT_TRUE(isGrayed(popup, ID_ENABLE));
    EXPECT_FALSE(isGrayed(popup, ID_DISABLE));
    EXPECT_FALSE(isGrayed(popup, ID_DISABLE_1_HOUR));
    EXPECT_FALSE(isChecked(popup, ID_RANDOM_AT_STARTUP));

    const std::vector<std::string> listed = {"Aurora", "Fake Show", "Photos"};
    for (int position : {1, 2, 3}) {
        HMENU sub = t.submenu(position);
        EXPECT_EQ(menuTexts(sub), listed) << position;
        // Item ids run from 1000 × position in list order. In submenu 2, Aurora is 2000, Fake Show
        // 2001 and Photos 2002; base + 2, the default, is the only item checked.
        const UINT base = 1000u * static_cast<UINT>(position);
        EXPECT_EQ(::GetMenuItemID(sub, 0), base);
        EXPECT_EQ(::GetMenuItemID(sub, 2), base + 2);
        EXPECT_FALSE(isChecked(sub, base + 1));
        EXPECT_TRUE(isChecked(sub, base + 2)) << position;
    }

    setScreenSaverActive(false);
    // prepareMenu reflects the settings at each call, so the same window now grays Disable.
    popup = t.window->prepareMenu();
    EXPECT_FALSE(isGrayed(popup, ID_ENABLE));
    EXPECT_TRUE(isGrayed(popup, ID_DISABLE));
}

TEST(TrayMenu, WithoutADefaultGraysWhatNeedsOneAndWithoutSaversShowsNone) {
    Tray t;
    HMENU popup = t.open().prepareMenu();
    // With no default, every item that acts on the default is grayed. Change Now stays enabled.
    for (int id : {ID_LAUNCH_DEFAULT, ID_ENABLE, ID_DISABLE, ID_DISABLE_30_MINUTES,
                   ID_DISABLE_1_HOUR, ID_DISABLE_2_HOURS, ID_DISABLE_4_HOURS})
        EXPECT_TRUE(isGrayed(popup, id)) << id;
    EXPECT_FALSE(isGrayed(popup, ID_CHANGE_NOW));
    EXPECT_EQ(menuText(popup, ID_LAUNCH_DEFAULT), "&Launch Default Screen Saver");
    for (int position : {1, 2, 3})
        EXPECT_EQ(menuTexts(t.submenu(position)), std::vector<std::string>{"(None)"});
    EXPECT_EQ(menuText(t.submenu(1), ID_PREVIEW_NONE), "(None)");

    // The placeholder does nothing.
    t.command(ID_PREVIEW_NONE);
    EXPECT_FALSE(t.window->busy());
}

TEST(TrayMenu, TheStartupOptionIsCheckedOnlyWithADefault) {
    // true turns on randomPickAtStart.
    Tray t(true);
    t.makeDefault(t.install("Only.scr"));
    HMENU popup = t.open().prepareMenu();
    EXPECT_TRUE(isChecked(popup, ID_RANDOM_AT_STARTUP));
    // The option is still on, but with no default the item shows unchecked.
    clearDefaultSaver();
    popup = t.window->prepareMenu();
    EXPECT_FALSE(isChecked(popup, ID_RANDOM_AT_STARTUP));
}

TEST(TrayCommands, TimedDisablesSwitchOffMarkTheItemAndRestartTheTimer) {
    Tray t;
    t.makeDefault(t.install("Photos.scr"));
    setScreenSaverActive(true);
    ControlWnd& w = t.open();

    t.command(ID_DISABLE_1_HOUR);
    expectTimedOff(w, 1);
    HMENU popup = w.prepareMenu();
    EXPECT_TRUE(isChecked(popup, ID_DISABLE_1_HOUR));

    // A second timed disable moves the mark, so only the 2-hour item stays checked.
    t.command(ID_DISABLE_2_HOURS);
    EXPECT_EQ(w.timedDisable(), 2);
    popup = w.prepareMenu();
    EXPECT_FALSE(isChecked(popup, ID_DISABLE_1_HOUR));
    EXPECT_TRUE(isChecked(popup, ID_DISABLE_2_HOURS));

    t.command(ID_ENABLE);
    expectOnAgain(w);
    EXPECT_FALSE(isChecked(w.prepareMenu(), ID_DISABLE_2_HOURS));
    // Enable leaves the timer alone: it still runs.
    EXPECT_TRUE(::KillTimer(w.hwnd(), ControlWnd::kTimedDisableTimer));
}

TEST(TrayCommands, DisableAfterATimedDisableLeavesTheTimerToSwitchBackOn) {
    Tray t;
    t.makeDefault(t.install("Photos.scr"));
    ControlWnd& w = t.open();
    t.command(ID_DISABLE_30_MINUTES);
    // A plain Disable after a timed one keeps the 30-minute mark and its timer.
    t.command(ID_DISABLE);
    expectTimedOff(w, 30);

    // The timer firing: switched on, mark cleared, icon back, timer gone.
    ::SendMessageA(w.hwnd(), WM_TIMER, ControlWnd::kTimedDisableTimer, 0);
    expectOnAgain(w);
    // FALSE means the handler had already removed the timer.
    EXPECT_FALSE(::KillTimer(w.hwnd(), ControlWnd::kTimedDisableTimer));
}

TEST(TrayCommands, ATimedDisableEndsWhenItsOwnTimerRunsOut) {
    // The program's own timer at its own intervals, all 14,400 times shorter:
    // 125 ms for 30 minutes up to 1 s for 4 hours. Timers never fire early,
    // so each disable lasts at least its interval.
    constexpr unsigned kDivisor = 14400;
    const struct {
        int command;
        DWORD atLeastMs;
    } cases[] = {{ID_DISABLE_30_MINUTES, 1800000 / kDivisor},
                 {ID_DISABLE_1_HOUR, 3600000 / kDivisor},
                 {ID_DISABLE_2_HOURS, 7200000 / kDivisor},
                 {ID_DISABLE_4_HOURS, 14400000 / kDivisor}};
    Tray t;
    t.options.timerDivisor = kDivisor;
    t.makeDefault(t.install("Photos.scr"));
    setScreenSaverActive(true);
    ControlWnd& w = t.open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const DWORD start = ::GetTickCount();
        t.command(c.command);
        ASSERT_FALSE(screenSaverActive());
        // pumpUntil runs this thread's message loop, which is where the window's WM_TIMER arrives;
        // it waits at most 10 s.
        EXPECT_TRUE(pumpUntil([] { return screenSaverActive(); }, 10000));
        // The tick count moves in steps of up to 16 ms.
        EXPECT_GE(::GetTickCount() - start + 16, c.atLeastMs);
        EXPECT_EQ(w.timedDisable(), 0);
        EXPECT_EQ(w.trayIcon().iconId(), 1);
        EXPECT_FALSE(::KillTimer(w.hwnd(), ControlWnd::kTimedDisableTimer)); // fired once
    }
}

TEST(TrayCommands, PreviewAndConfigureStartEveryEntryOfTheChosenDescription) {
    Tray t;
    TempDir second;
    const std::string a = t.install("One.scr", "named");
    const std::string b = installSaver(second, "Two.scr", "named");
    t.install("Other.scr");
    t.options.directories.push_back(second.path());
    ControlWnd& w = t.open();
    // prepareMenu loads the menu that the saver commands read their entries from.
    w.prepareMenu();
    // Entries: "Fake Show" (One), "Fake Show" (Two), "Other".
    ASSERT_EQ(menuText(t.submenu(1), 1001), "Fake Show");

    // 1001 is the second "Fake Show" item, yet both One.scr and Two.scr run, because the command
    // acts on every entry with that name.
    t.command(1001);
    EXPECT_EQ(saverRuns(t.dir, 1), std::vector<std::string>{"One.scr /s"});
    EXPECT_EQ(saverRuns(second, 1), std::vector<std::string>{"Two.scr /s"});

    t.command(2000);
    EXPECT_EQ(saverRuns(t.dir, 2), (std::vector<std::string>{"One.scr /s", "One.scr /c"}));
    EXPECT_EQ(saverRuns(second, 2), (std::vector<std::string>{"Two.scr /s", "Two.scr /c"}));

    t.command(1002);
    EXPECT_EQ(saverRuns(t.dir, 3).back(), "Other.scr /s");
    EXPECT_FALSE(w.busy());
}

TEST(TrayCommands, SetDefaultWritesEveryEntryInTurnAndSwitchesOn) {
    Tray t;
    TempDir second;
    t.install("One.scr", "named");
    const std::string later = installSaver(second, "Two.scr", "named");
    t.options.directories.push_back(second.path());
    setScreenSaverActive(false);
    ControlWnd& w = t.open();
    t.command(ID_DISABLE_4_HOURS);
    w.prepareMenu();

    // Each "Fake Show" entry is written in turn, so the later one, Two.scr from the second folder,
    // ends up as the default: its long path in the registry and its short path in system.ini.
    t.command(3000);
    EXPECT_EQ(registrySaver(), later);
    EXPECT_EQ(iniSaver(), shortPath(later));
    EXPECT_TRUE(screenSaverActive());
    EXPECT_EQ(w.trayIcon().iconId(), 1);
    EXPECT_EQ(w.timedDisable(), 4); // left alone, like its timer
    EXPECT_TRUE(::KillTimer(w.hwnd(), ControlWnd::kTimedDisableTimer));
}

// A file beside this test program for one test, removed again.
struct Planted {
    // Finds the test program's folder the same way control_util does; the destructor removes the
    // planted file and any runs.log it wrote.
    explicit Planted(const std::string& name) {
        char self[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, self, MAX_PATH);
        dir = self;
        dir = dir.substr(0, dir.find_last_of('\\') + 1);
        path = dir + name;
    }
    ~Planted() {
        ::DeleteFileA(path.c_str());
        ::DeleteFileA((dir + "runs.log").c_str());
    }
    std::string dir, path;
};

TEST(TrayCommands, DesktopPropertiesNeverStartsAControlPanelBesideTheProgram) {
    // Programs are looked for in the program's own folder first: a
    // control.exe there (a download folder) must not be the one started.
    Planted planted("control.exe");
    ASSERT_TRUE(harness::copyFile(fakeSaver("unnamed"), planted.path));
    Tray t;
    t.open();
    t.command(ID_DESKTOP_PROPERTIES);
    EXPECT_FALSE(t.window->busy());
    // Polls for up to 3 s for runs.log to appear.
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < 3000 &&
           ::GetFileAttributesA((planted.dir + "runs.log").c_str()) == INVALID_FILE_ATTRIBUTES)
        ::Sleep(50);
    EXPECT_EQ(::GetFileAttributesA((planted.dir + "runs.log").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the planted control.exe ran";
}

TEST(TrayCommands, ScreenSaverItemsNeedTheMenuTheyWereChosenFrom) {
    Tray t;
    t.install("One.scr");
    t.open();
    t.command(1000); // no menu loaded yet: nothing to read
    t.command(3000);
    // A count of 0 returns after a single read, without waiting.
    EXPECT_TRUE(saverRuns(t.dir, 0).empty());
    EXPECT_EQ(registrySaver(), "");
}

TEST(TrayCommands, LaunchOnWindows9xStartsTheIniFilesSaverAndWithoutDefaultNothing) {
    Tray t(false, SystemFamily::Windows9x);
    ControlWnd& w = t.open();
    // With no default the command does nothing and leaves the window not busy.
    t.command(ID_LAUNCH_DEFAULT);
    EXPECT_FALSE(w.busy());

    const std::string path = t.install("Photos.scr");
    SaverEntry e;
    ASSERT_TRUE(loadEntry(path, e));
    writeDefaultSaver(e);
    t.command(ID_LAUNCH_DEFAULT);
    const std::vector<std::string> runs = saverRuns(t.dir, 1);
    ASSERT_EQ(runs.size(), 1u);
    // Compared without regard to case.
    EXPECT_EQ(::lstrcmpiA(runs[0].c_str(), "Photos.scr /s"), 0) << runs[0];
}

TEST(TrayCommands, LaunchOnTheNtFamilyAsksTheSystemWhenTheRegistryNamesADefault) {
    // The system starts its own screen saver; the registry's value decides
    // whether there is one, system.ini does not count.
    Tray t;
    int asked = 0;
    // Counts requests instead of starting the system's saver.
    t.options.startSystemSaver = [&asked] { ++asked; };
    const std::string path = t.install("Photos.scr");
    SaverEntry e;
    ASSERT_TRUE(loadEntry(path, e));
    writeDefaultSaver(e);
    // writeDefaultSaver set both places, so this leaves the default named only in system.ini.
    deleteRegValue(kDesktopKey, "SCRNSAVE.EXE"); // only system.ini names it
    ControlWnd& w = t.open();
    t.command(ID_LAUNCH_DEFAULT);
    EXPECT_EQ(asked, 0);
    t.makeDefault(path);
    t.command(ID_LAUNCH_DEFAULT);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.busy());
    // Nothing is started by path on this family.
    EXPECT_TRUE(saverRuns(t.dir, 1, 1000).empty());
}

TEST(TrayCommands, ADoubleClickLaunchesTheDefault) {
    Tray t(false, SystemFamily::Windows9x);
    const std::string path = t.install("Photos.scr");
    SaverEntry e;
    ASSERT_TRUE(loadEntry(path, e));
    writeDefaultSaver(e);
    t.open();
    t.tray(WM_LBUTTONDBLCLK);
    pumpPending(); // the double click posts the Launch command
    EXPECT_EQ(saverRuns(t.dir, 1).size(), 1u);
}

TEST(TrayCommands, ChangeNowPicksAnEntryAsDefaultAndNothingElse) {
    Tray t;
    const std::string a = t.install("A.scr"), b = t.install("B.scr");
    setScreenSaverActive(false);
    ControlWnd& w = t.open();
    // Writes the pick to the registry and system.ini, but leaves the active flag off and the icon
    // as it was.
    t.command(ID_CHANGE_NOW);
    const std::string chosen = registrySaver();
    EXPECT_TRUE(chosen == a || chosen == b) << chosen;
    EXPECT_EQ(iniSaver(), shortPath(chosen));
    EXPECT_FALSE(screenSaverActive());
    EXPECT_EQ(w.trayIcon().iconId(), 1);
}

TEST(TrayCommands, ChangeNowWithNoSaversChangesNothing) {
    Tray t;
    t.open();
    t.command(ID_CHANGE_NOW);
    EXPECT_EQ(registrySaver(), "");
    EXPECT_EQ(iniSaver(), "");
}

TEST(TrayCommands, RandomPickAtStartPicksWhenTheWindowIsCreated) {
    // With a single saver installed, the pick at creation is certain.
    Tray t(true);
    const std::string only = t.install("Only.scr");
    t.open();
    EXPECT_EQ(registrySaver(), only);
}

TEST(TrayCommands, TheStartupOptionIsInvertedAndSaved) {
    Tray t;
    ControlWnd& w = t.open();
    t.command(ID_RANDOM_AT_STARTUP);
    EXPECT_TRUE(w.randomPickAtStart());
    // -1 is returned only when the value is missing, so 1 and 0 show the option was written each
    // time.
    EXPECT_EQ(t.profile.getInt("Options", "RandomPickAtStart", -1), 1);
    t.command(ID_RANDOM_AT_STARTUP);
    EXPECT_FALSE(w.randomPickAtStart());
    EXPECT_EQ(t.profile.getInt("Options", "RandomPickAtStart", -1), 0);
}

TEST(TrayExit, SwitchesTheScreenSaverOnWhenADefaultExistsAndOffOtherwise) {
    {
        Tray t;
        t.makeDefault(t.install("Photos.scr"));
        t.open();
        t.command(ID_DISABLE_1_HOUR);
        ASSERT_FALSE(screenSaverActive());
        // The exit does not finish within this call; pumpUntil runs messages until the window is
        // gone.
        t.command(ID_EXIT);
        ASSERT_TRUE(pumpUntil([&] { return !::IsWindow(t.window->hwnd()); }));
        EXPECT_TRUE(screenSaverActive());
        // The ControlWnd object outlives its window, so its tray state can still be read.
        EXPECT_FALSE(t.window->trayIcon().added());
    }
    {
        Tray t;
        setScreenSaverActive(true);
        t.open();
        // With no default the exit steps switch the screen saver off, even though it was on.
        t.window->destroy();
        EXPECT_FALSE(screenSaverActive());
    }
}

TEST(TrayExit, TheEndOfTheSessionRunsTheExitSteps) {
    // At logoff Windows may end the program without destroying its window:
    // the end of the session itself switches the screen saver back on. An
    // end that was called off changes nothing.
    for (const bool ending : {true, false}) {
        SCOPED_TRACE(ending);
        Tray t;
        t.makeDefault(t.install("Photos.scr"));
        setScreenSaverActive(true);
        ControlWnd& w = t.open();
        t.command(ID_DISABLE_30_MINUTES);
        ASSERT_FALSE(screenSaverActive());
        // TRUE lets the session end.
        EXPECT_EQ(::SendMessageA(w.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        EXPECT_FALSE(screenSaverActive()); // asking changes nothing
        ::SendMessageA(w.hwnd(), WM_ENDSESSION, ending, ENDSESSION_LOGOFF);
        EXPECT_EQ(screenSaverActive(), ending);
        // The registry value shows the flag was saved in the profile, not only set for the
        // session.
        EXPECT_EQ(regString(kDesktopKey, "ScreenSaveActive"), ending ? "1" : "0");
        EXPECT_EQ(w.trayIcon().added(), !ending);
        // The timer is gone only when the session really ends.
        EXPECT_EQ(::KillTimer(w.hwnd(), ControlWnd::kTimedDisableTimer) != FALSE, !ending);
    }
}

TEST(HandOff, OpensAStoredWebLinkOnceAndEmptiesTheEntry) {
    Tray t;
    ControlWnd& w = t.open();
    setHandOffEntry("http://www.example.com/gallery");
    ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    EXPECT_EQ(t.opened, std::vector<std::string>{"http://www.example.com/gallery"});
    EXPECT_EQ(handOffEntry(), "");
    ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    // The entry was emptied by the first message, so the second finds nothing to open.
    EXPECT_EQ(t.opened.size(), 1u);
}

TEST(HandOff, ALinkInTheRegistryIsOpenedOnceAndTheValueEmptied) {
    // Where engines put the link when the profile cannot be written; it
    // comes before a link the profile may still hold.
    Tray t;
    ControlWnd& w = t.open();
    setHandOffEntry("http://www.example.com/profile");
    // With both set, the registry link is opened first and the profile link on the next message.
    setRegString(kHandOffRegistryKey, kHandOffKey, "http://www.example.com/registry");
    ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    EXPECT_EQ(t.opened, std::vector<std::string>{"http://www.example.com/registry"});
    EXPECT_EQ(regString(kHandOffRegistryKey, kHandOffKey), "");
    ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    EXPECT_EQ(t.opened, (std::vector<std::string>{"http://www.example.com/registry",
                                                  "http://www.example.com/profile"}));
    EXPECT_EQ(handOffEntry(), "");
    // The settings scope does not restore this key, so the test removes its value itself.
    deleteRegValue(kHandOffRegistryKey, kHandOffKey);
}

TEST(HandOff, TheEngineWritesTheProfileWhenItCan) {
    Tray t;
    deleteRegValue(kHandOffRegistryKey, kHandOffKey);
    // With the registry value absent, storeHandOffUrl writes the profile entry.
    ASSERT_TRUE(storeHandOffUrl("http://www.example.com/stored"));
    EXPECT_EQ(handOffEntry(), "http://www.example.com/stored");
    EXPECT_FALSE(hasRegValue(kHandOffRegistryKey, kHandOffKey));
    EXPECT_EQ(takeHandOffUrl(), "http://www.example.com/stored");
    EXPECT_EQ(handOffEntry(), "");
    // The first take emptied the entry, so a second take gets "".
    EXPECT_EQ(takeHandOffUrl(), "");
}

TEST(HandOff, TwoHandOffsBeforeTheMessagesRunOpenTheLaterLinkOnce) {
    Tray t;
    ControlWnd& w = t.open();
    setHandOffEntry("https://first.example.com/");
    ::PostMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    setHandOffEntry("https://second.example.com/");
    ::PostMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    pumpPending();
    EXPECT_EQ(t.opened, std::vector<std::string>{"https://second.example.com/"});
}

TEST(HandOff, DropsWhatIsNotAWebLinkButStillEmptiesTheEntry) {
    Tray t;
    ControlWnd& w = t.open();
    // A local path, a file: URL and a UNC path are all dropped.
    for (const char* url : {"C:\\Windows\\notepad.exe", "file:///C:/Windows/notepad.exe",
                            "\\\\server\\share\\run.exe"}) {
        setHandOffEntry(url);
        ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
        EXPECT_EQ(handOffEntry(), "") << url;
    }
    EXPECT_TRUE(t.opened.empty());
}

TEST(HandOff, ALongLinkArrivesCutTo999Characters) {
    Tray t;
    ControlWnd& w = t.open();
    const std::string url = "http://example.com/" + std::string(1500, 'a');
    setHandOffEntry(url);
    ::SendMessageA(w.hwnd(), kOpenUrlMessage, 0, 0);
    ASSERT_EQ(t.opened.size(), 1u);
    EXPECT_EQ(t.opened[0], url.substr(0, 999));
}

} // namespace
