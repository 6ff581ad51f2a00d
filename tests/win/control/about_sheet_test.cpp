// The About sheet: its pages, the System Info list and the clipboard, and
// the tray ignoring its commands while the sheet is open.
#include "common/hand_off.h"
#include "control/about_sheet_win.h"
#include "control/control_wnd_win.h"
#include "control/system_facts_win.h"
#include "tests/win/control/control_util.h"

#include <gtest/gtest.h>

#include <commctrl.h>

using namespace controltest;

namespace {

// Reads one cell of a list view, with the row in wParam and the column in iSubItem. The buffer is
// zero-filled and holds at most 511 characters plus the terminator.
std::string listText(HWND list, int row, int column) {
    char text[512] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return text;
}

// What the checks inside the sheet's modal loop saw.
struct SheetVisit {
    // Every field is filled by inspectSheet inside the sheet's modal loop and read by the test
    // after ID_ABOUT returns. activeAfterEnable starts true, activeAfterTimer false and
    // markAfterTimer at -1, so a step that never ran fails its check.
    HWND owner = nullptr;
    bool done = false;
    bool busy = false;
    bool activeAfterEnable = true;
    bool activeAfterTimer = false;
    int markAfterTimer = -1;
    bool menuShown = false;
    std::string title;
    std::string product;
    std::string warning;
    std::vector<std::pair<std::string, std::string>> rows;
    int dataWidth = 0, valueWidth = 0, listWidth = 0;
    std::string copied;
    std::vector<std::string> tabs;
};
// Global because timer callbacks carry no user data. It points at the test's local SheetVisit only
// while ID_ABOUT is being sent.
SheetVisit* visit = nullptr;

// Closes a tray menu that should not have opened, noting that it did.
void CALLBACK closeStrayMenu(HWND, UINT, UINT_PTR, DWORD) {
    // #32768 is the window class of popup menus. A visible one means the right click opened the
    // tray menu.
    if (HWND menu = ::FindWindowA("#32768", nullptr); menu && ::IsWindowVisible(menu)) {
        visit->menuShown = true;
        ::EndMenu();
    }
}

// Searches only this thread's top-level windows, since the sheet runs modally on the test thread.
// It stops at the first visible window whose title is the sheet's.
HWND findSheet() {
    struct Search {
        HWND found = nullptr;
    } s;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND h, LPARAM lp) -> BOOL {
            if (harness::windowText(h) == "About Rerori Rudar Azorire" && ::IsWindowVisible(h)) {
                reinterpret_cast<Search*>(lp)->found = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Runs inside the sheet's message loop: looks at both pages, tries the
// tray, copies the list, then closes the sheet.
void CALLBACK inspectSheet(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer fires every 100 ms. Until the sheet exists the callback returns and the timer
    // keeps running. done stops a second pass from a WM_TIMER that was already queued before
    // KillTimer.
    HWND sheet = findSheet();
    if (!sheet || visit->done)
        return;
    ::KillTimer(nullptr, timer);
    visit->done = true;
    visit->title = harness::windowText(sheet);

    // If fromHandle yields another kind of Window, owner is null. busy then stays false and
    // markAfterTimer -1, both of which fail the checks.
    auto* owner = dynamic_cast<ControlWnd*>(Window::fromHandle(visit->owner));
    visit->busy = owner && owner->busy();
    // Guarded commands and the tray menu are ignored while the sheet is open.
    ::SendMessageA(visit->owner, WM_COMMAND, ID_ENABLE, 0);
    // The window was timed-disabled before the sheet opened, so a screen saver that is still off
    // here shows that Enable was ignored.
    visit->activeAfterEnable = screenSaverActive();
    // The end of a timed disable switches the screen saver on all the same.
    ::SendMessageA(visit->owner, WM_TIMER, ControlWnd::kTimedDisableTimer, 0);
    visit->activeAfterTimer = screenSaverActive();
    // The test expects 0 here: the timer message cleared the 30-minute mark even while the sheet
    // was open.
    visit->markAfterTimer = owner ? owner->timedDisable() : -1;
    // A handed-off link is opened too.
    setHandOffEntry("http://example.com/while-busy");
    ::SendMessageA(visit->owner, kOpenUrlMessage, 0, 0);
    // If the right click opens the tray menu, its modal loop keeps the next SendMessage from
    // returning. This 200 ms timer fires inside that loop, ends the menu and records menuShown, so
    // the test fails instead of hanging.
    const UINT_PTR watch = ::SetTimer(nullptr, 0, 200, closeStrayMenu);
    ::SendMessageA(visit->owner, TrayIcon::kTrayMessage, 0, WM_RBUTTONUP);
    ::KillTimer(nullptr, watch);

    // One TCM_GETITEMA per tab, each with room for 63 characters.
    HWND tabs = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
    for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        visit->tabs.push_back(text);
    }

    // The sheet opens on its General page, so the current page at this point is the one that holds
    // the product and warning controls.
    HWND general = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    visit->product = harness::windowText(::GetDlgItem(general, IDC_PRODUCT));
    visit->warning = harness::windowText(::GetDlgItem(general, IDC_WARNING));

    ::SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    // After PSM_SETCURSEL moves to index 1, the current page is System Info.
    HWND info = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = ::GetDlgItem(info, IDC_INFO_LIST);
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        visit->rows.emplace_back(listText(list, i, 0), listText(list, i, 1));
    // The widths were set before the rows brought the scroll bar.
    RECT client{};
    ::GetClientRect(list, &client);
    // Adding the bar's width back gives the width the columns were sized from. For example, a
    // client width of 380 plus a 17-pixel bar gives 397.
    visit->listWidth = client.right;
    if (::GetWindowLongA(list, GWL_STYLE) & WS_VSCROLL)
        visit->listWidth += ::GetSystemMetrics(SM_CXVSCROLL);
    visit->dataWidth = static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
    visit->valueWidth = static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, 1, 0));

    ::SendMessageA(info, WM_COMMAND, MAKEWPARAM(IDC_COPY, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(info, IDC_COPY)));
    // The click arrives as WM_COMMAND with BN_CLICKED and the button's handle. The clipboard is
    // read right away because SendMessage returns only after the page has handled it.
    visit->copied = clipboardText();

    ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

TEST(AboutSheet, ShowsBothPagesAndCopiesTheSystemFactsWhileTheTrayWaits) {
    SystemSettingsScope settings;
    harness::TempDir dir;
    const std::string saver = installSaver(dir, "Photos.scr");
    setRegString(kDesktopKey, "SCRNSAVE.EXE", saver);
    setScreenSaverActive(true);
    ControlWnd::Options o;
    o.directories = {dir.path()};
    std::vector<std::string> opened;
    o.openUrl = [&opened](const std::string& url) { opened.push_back(url); };
    ControlWnd w(o);
    ASSERT_TRUE(w.create());
    ::SendMessageA(w.hwnd(), WM_COMMAND, ID_DISABLE_30_MINUTES, 0);
    // The sheet thus opens with the screen saver off and a 30-minute mark, which gives Enable and
    // the timer message something to change.
    ASSERT_FALSE(screenSaverActive());

    SheetVisit seen;
    seen.owner = w.hwnd();
    // Set before the timer is started and cleared after ID_ABOUT returns.
    visit = &seen;
    ::SetTimer(nullptr, 0, 100, inspectSheet);
    ::SendMessageA(w.hwnd(), WM_COMMAND, ID_ABOUT, 0); // returns when the sheet closes
    visit = nullptr;

    ASSERT_TRUE(seen.done) << "no About sheet";
    EXPECT_EQ(seen.title, "About Rerori Rudar Azorire");
    EXPECT_EQ(seen.tabs, (std::vector<std::string>{"General", "System Info"}));
    EXPECT_TRUE(seen.busy);
    EXPECT_FALSE(seen.activeAfterEnable);
    EXPECT_TRUE(seen.activeAfterTimer);
    EXPECT_EQ(seen.markAfterTimer, 0);
    // Icon 1 means the timer message inside the sheet switched the icon back, not just the flag.
    EXPECT_EQ(w.trayIcon().iconId(), 1);
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.com/while-busy"});
    EXPECT_FALSE(seen.menuShown);
    EXPECT_FALSE(w.busy());

    // Compared byte for byte with the ANSI text, the embedded newlines included.
    EXPECT_EQ(seen.product, "Halcyon Rerori Rudar Azorire 2003\nVersion 1.0.0.0\nFor Windows\xAE "
                            "95/98/ME/NT4/2000/XP/2003");
    EXPECT_GT(seen.warning.size(), 256u);

    // The indexes used below (3, 6, 8, 13, 15) depend on the exact count of 16 checked next.
    ASSERT_GE(seen.rows.size(), 15u);
    const char* labels[] = {"Windows Platform",
                            "Windows Version",
                            "Additional Platform Info",
                            "Windows Directory",
                            "System Directory",
                            "Temp Directory",
                            "Display Resolution",
                            "Display Depth",
                            "Physical RAM",
                            "Page File Size",
                            "Virtual Memory",
                            "Free Disk Space",
                            "Free Disk Space (User)",
                            "Processor",
                            "Internet Explorer Version",
                            "Rerori Rudar Azorire Version"};
    ASSERT_EQ(seen.rows.size(), 16u);
    for (size_t i = 0; i < seen.rows.size(); ++i)
        EXPECT_EQ(seen.rows[i].first, labels[i]) << i;
    char windows[MAX_PATH];
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(seen.rows[3].second, windows);
    EXPECT_EQ(seen.rows[15].second, "1.0.0.0");
    const std::string screen = std::to_string(::GetSystemMetrics(SM_CXSCREEN)) + " x " +
                               std::to_string(::GetSystemMetrics(SM_CYSCREEN)) + " (";
    // rfind(screen, 0) == 0 is a starts-with test. For example, "1920 x 1080 (" must open the
    // value, and the rest is not checked.
    EXPECT_EQ(seen.rows[6].second.rfind(screen, 0), 0u) << seen.rows[6].second;
    EXPECT_NE(seen.rows[8].second.find(" bytes ("), std::string::npos);
    EXPECT_FALSE(seen.rows[13].second.empty()); // the processor's name
    // The label column takes three eighths of the list width, with the division done first. For
    // example, 397 / 8 = 49 and 49 * 3 = 147, which leaves 250 for the value column, allowed to
    // differ by 1.
    EXPECT_EQ(seen.dataWidth, seen.listWidth / 8 * 3);
    EXPECT_NEAR(seen.valueWidth, seen.listWidth - seen.dataWidth, 1);

    // The copied text is a heading, a line of 18 '=' signs, then one "label: value" line per row,
    // each ending in CRLF.
    std::string expected = "SYSTEM INFORMATION\r\n==================\r\n";
    for (const auto& [label, value] : seen.rows)
        expected += label + ": " + value + "\r\n";
    EXPECT_EQ(seen.copied, expected);
}

// A double click on the icon from inside the sheet's message loop; then the
// sheet closes.
HWND doubleClickOwner = nullptr;
// Set once the double click has been handled, which also stops a second pass of the callback.
bool doubleClicked = false;

void CALLBACK doubleClickWhileOpen(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND sheet = findSheet();
    if (!sheet || doubleClicked)
        return;
    ::KillTimer(nullptr, timer);
    ::SendMessageA(doubleClickOwner, TrayIcon::kTrayMessage, 0, WM_LBUTTONDBLCLK);
    // If the Launch command ran here, the Windows9x family would start the saver by path and log
    // it.
    pumpPending(); // the Launch command it posts runs here, while the sheet is open
    doubleClicked = true;
    ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

// On the Windows9x family a launch starts the default by path, so a run shows up in runs.log in
// dir.
TEST(AboutSheet, ADoubleClickOnTheIconWhileTheSheetIsOpenLaunchesNothing) {
    SystemSettingsScope settings;
    harness::TempDir dir;
    SaverEntry e;
    ASSERT_TRUE(loadEntry(installSaver(dir, "Photos.scr"), e));
    writeDefaultSaver(e);
    // Where a launch starts the default itself, so that it leaves a trace.
    ControlWnd::Options o;
    o.directories = {dir.path()};
    o.family = SystemFamily::Windows9x;
    ControlWnd w(o);
    ASSERT_TRUE(w.create());
    doubleClickOwner = w.hwnd();
    doubleClicked = false;
    ::SetTimer(nullptr, 0, 100, doubleClickWhileOpen);
    ::SendMessageA(w.hwnd(), WM_COMMAND, ID_ABOUT, 0); // returns when the sheet closes
    ASSERT_TRUE(doubleClicked) << "no About sheet";
    // Waits up to 1.5 s for a line. An empty result means nothing was launched while the sheet was
    // open.
    EXPECT_TRUE(saverRuns(dir, 1, 1500).empty()) << "launched while the sheet was open";
    // With the sheet closed the same double click launches the default.
    ::SendMessageA(w.hwnd(), TrayIcon::kTrayMessage, 0, WM_LBUTTONDBLCLK);
    pumpPending();
    EXPECT_EQ(saverRuns(dir, 1).size(), 1u);
}

TEST(AboutSheet, TheProgramVersionComesFromTheVersionResource) {
    // The same text the sheet's product line and its last System Info row show.
    EXPECT_EQ(programVersion(), "1.0.0.0");
}

} // namespace
