#include "control/control_wnd_win.h"

#include "common/hand_off.h"
#include "common/hand_off_win.h"
#include "control/about_sheet_win.h"
#include "framework/system_path.h"

#include <shellapi.h>

#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t kLaunchPathSize = 300;

// Marks the window busy for one command; a command that finds it busy (one
// still waiting in a nested message loop, such as the About sheet's) does
// nothing.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : busy_(busy), entered_(!busy) { busy_ = true; }
    ~BusyScope() {
        if (entered_)
            busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool entered() const { return entered_; }

private:
    bool& busy_;
    bool entered_;
};

void startSaver(const std::string& path, const char* saverSwitch) {
    // The path may name the real System directory (see buildCatalog).
    const FileSystemRedirectionOff redirectionOff;
    ::WinExec(saverCommandLine(path, saverSwitch).c_str(), SW_SHOWNORMAL);
}

// The control panel from the System folder by its full path: a bare name
// would find a copy in this program's own folder first.
void openDisplayControlPanel() {
    const std::string control = systemFilePath("control.exe");
    if (!control.empty())
        ::WinExec(("\"" + control + "\" desk.cpl,,1").c_str(), SW_SHOWNORMAL);
}

std::string menuText(HMENU menu, UINT id) {
    char text[512] = {};
    const int n = ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

} // namespace

ControlWnd::ControlWnd(Options options)
    : options_(std::move(options)), taskbarCreated_(::RegisterWindowMessageA("TaskbarCreated")) {
    if (options_.directories.empty())
        options_.directories = saverDirectories();
    rebuildCatalog();
}

ControlWnd::~ControlWnd() {
    if (menu_)
        ::DestroyMenu(menu_);
}

bool ControlWnd::create() {
    CreateParams p;
    p.exStyle = WS_EX_TOOLWINDOW;
    p.title = kHandOffWindowTitle;
    p.style = 0;
    p.x = p.y = p.width = p.height = 0;
    if (!Window::create(p))
        return false;
    ::ShowWindow(hwnd(), SW_HIDE);
    return true;
}

LRESULT ControlWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    // A restarted shell has forgotten our icon.
    if (msg == taskbarCreated_ && taskbarCreated_ != 0) {
        tray_.restore();
        return 0;
    }
    switch (msg) {
    case WM_CREATE:
        return onCreate() ? 0 : -1;
    case WM_DESTROY:
        onDestroy();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // After this message Windows may end the process at any time.
        if (wp)
            runExitSteps();
        return 0;
    case kExitStepsMessage:
        runExitSteps();
        return 0;
    case WM_TIMER:
        if (wp == kTimedDisableTimer)
            onTimer();
        break;
    case WM_COMMAND:
        onCommand(LOWORD(wp));
        return 0;
    case TrayIcon::kTrayMessage:
        onTrayNotify(lp);
        return 0;
    case kOpenUrlMessage:
        onOpenUrl();
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

namespace {
// The window the console's handler tells; one main window per process.
HWND gConsoleTarget = nullptr;
} // namespace

BOOL WINAPI ControlWnd::onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Runs on a thread of its own, and the process ends when the
        // handlers return: the window's thread runs the steps first.
        if (HWND target = gConsoleTarget) {
            DWORD_PTR result = 0;
            ::SendMessageTimeoutA(target, kExitStepsMessage, 0, 0, SMTO_NORMAL, 5000, &result);
        }
        break;
    default:
        break;
    }
    return FALSE; // the default handling ends the process
}

bool ControlWnd::onCreate() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    if (!tray_.create(kProductName, IDI_TILLER, hwnd()))
        return false;
    gConsoleTarget = hwnd();
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    if (options_.randomPickAtStart)
        onCommand(ID_CHANGE_NOW);
    return true;
}

void ControlWnd::onDestroy() {
    if (gConsoleTarget == hwnd()) {
        ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        gConsoleTarget = nullptr;
    }
    // A window whose creation failed (no tray icon) changed nothing.
    if (tray_.added())
        runExitSteps();
}

void ControlWnd::runExitSteps() {
    if (exitStepsRun_)
        return;
    exitStepsRun_ = true;
    killTimer(kTimedDisableTimer);
    // A disable made here, timed or not, ends with the program.
    SaverEntry current;
    setScreenSaverActive(findDefaultSaver(current, options_.family));
    tray_.remove();
}

void ControlWnd::onTimer() {
    killTimer(kTimedDisableTimer);
    // Not through the busy guard: with the About sheet open the guarded
    // Enable would do nothing, and the screen saver would stay off for good
    // behind the enabled icon.
    enable();
}

void ControlWnd::onTrayNotify(LPARAM mouseMessage) {
    switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
        ::PostMessageA(hwnd(), WM_COMMAND, ID_LAUNCH_DEFAULT, 0);
        break;
    case WM_RBUTTONUP:
        if (!busy_)
            showMenu();
        break;
    default:
        break;
    }
}

void ControlWnd::onCommand(int id) {
    // Neither needs the busy guard: one ends the program, the other only
    // starts the control panel.
    if (id == ID_EXIT) {
        ::PostMessageA(hwnd(), WM_CLOSE, 0, 0);
        return;
    }
    if (id == ID_DESKTOP_PROPERTIES) {
        openDisplayControlPanel();
        return;
    }

    BusyScope scope(busy_);
    if (!scope.entered())
        return;
    if (const std::optional<EntryCommand> entry = entryCommand(id)) {
        runEntries(*entry);
        return;
    }
    if (const std::optional<TimedDisable> timed = timedDisableFor(id)) {
        startTimedDisable(*timed);
        return;
    }
    switch (id) {
    case ID_LAUNCH_DEFAULT:
        launchDefault();
        break;
    case ID_DISABLE:
        disable();
        break;
    case ID_ENABLE:
        enable();
        break;
    case ID_RANDOM_AT_STARTUP:
        toggleRandomPickAtStart();
        break;
    case ID_CHANGE_NOW:
        pickRandomDefault();
        break;
    case ID_ABOUT:
        runAboutSheet(hwnd());
        break;
    default:
        break; // the "(None)" placeholders have no handler
    }
}

void ControlWnd::onOpenUrl() {
    // Not guarded by busy: a link is opened even while the About sheet is up.
    // Emptied first, so that each stored link is used at most once.
    const std::string url = takeHandOffUrl();
    std::string folder;
    if (folderFromHandOff(url, folder)) {
        // A running show's E key: the folder of its picture, when it is one.
        const DWORD attributes = ::GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return;
        if (options_.openUrl)
            options_.openUrl(url);
        else
            ::ShellExecuteA(nullptr, "explore", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    if (url.empty() || !isOpenableUrl(url))
        return;
    if (options_.openUrl)
        options_.openUrl(url);
    else
        ::ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

HMENU ControlWnd::prepareMenu() {
    if (menu_)
        ::DestroyMenu(menu_);
    menu_ = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDM_TRAY));
    HMENU popup = menuPopup();
    if (!popup)
        return nullptr;

    rebuildCatalog();
    TrayMenuState state;
    SaverEntry current;
    state.defaultPresent = findDefaultSaver(current, options_.family);
    if (state.defaultPresent) {
        state.defaultDescription = current.description;
        BOOL active = FALSE;
        ::SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
        state.screenSaverActive = active != FALSE;
    }
    state.randomPickAtStart = options_.randomPickAtStart;
    state.timedDisable = timedDisable_;
    for (const SaverEntry& e : catalog_)
        state.descriptions.push_back(e.description);

    const TrayMenuPlan plan = planTrayMenu(state);
    if (!plan.launchText.empty())
        ::ModifyMenuA(popup, ID_LAUNCH_DEFAULT, MF_BYCOMMAND | MF_STRING, ID_LAUNCH_DEFAULT,
                      plan.launchText.c_str());
    if (plan.launchIsDefault)
        ::SetMenuDefaultItem(popup, ID_LAUNCH_DEFAULT, FALSE);
    for (int id : plan.grayed)
        ::EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
    for (int id : plan.checked)
        ::CheckMenuItem(popup, id, MF_BYCOMMAND | MF_CHECKED);

    for (EntryAction action : kEntryActions) {
        HMENU sub = ::GetSubMenu(popup, entrySubmenuPosition(action));
        if (plan.removePlaceholders)
            ::DeleteMenu(sub, 0, MF_BYPOSITION);
        for (size_t i = 0; i < plan.entries.size(); ++i)
            ::AppendMenuA(sub, MF_STRING | (plan.entries[i].checked ? MF_CHECKED : 0),
                          static_cast<UINT_PTR>(entryCommandId(action, i)),
                          plan.entries[i].text.c_str());
    }
    return popup;
}

void ControlWnd::showMenu() {
    HMENU popup = prepareMenu();
    if (!popup)
        return;
    // The menu closes on a click elsewhere only when our window is in the
    // foreground; the message after it lets the menu end cleanly.
    ::SetForegroundWindow(hwnd());
    POINT at{};
    ::GetCursorPos(&at);
    ::TrackPopupMenu(popup, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd(), nullptr);
    ::PostMessageA(hwnd(), WM_NULL, 0, 0);
}

void ControlWnd::launchDefault() {
    const std::string path = readDefaultSaver(kLaunchPathSize, options_.family);
    if (path.empty())
        return;
    if (options_.family == SystemFamily::Nt) {
        if (options_.startSystemSaver)
            options_.startSystemSaver();
        else
            ::SendMessageA(::GetDesktopWindow(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    } else
        startSaver(path, "/s");
}

void ControlWnd::runEntries(const EntryCommand& command) {
    HMENU popup = menuPopup();
    if (!popup)
        return;
    const std::string text =
        menuText(::GetSubMenu(popup, entrySubmenuPosition(command.action)),
                 static_cast<UINT>(entryCommandId(command.action, command.index)));
    if (text.empty())
        return;
    for (size_t i : entriesDescribed(catalog_, text)) {
        const SaverEntry& e = catalog_[i];
        switch (command.action) {
        case EntryAction::Preview:
            startSaver(e.path, "/s");
            break;
        case EntryAction::Configure:
            startSaver(e.path, "/c");
            break;
        case EntryAction::SetDefault:
            writeDefaultSaver(e);
            setScreenSaverActive(true);
            break;
        }
    }
    if (command.action == EntryAction::SetDefault)
        tray_.setIcon(IDI_TILLER);
}

void ControlWnd::enable() {
    setScreenSaverActive(true);
    timedDisable_ = 0;
    tray_.setIcon(IDI_TILLER);
}

void ControlWnd::disable() {
    setScreenSaverActive(false);
    tray_.setIcon(IDI_TILLER_OFF);
}

void ControlWnd::startTimedDisable(const TimedDisable& timed) {
    disable();
    timedDisable_ = timed.mark;
    killTimer(kTimedDisableTimer);
    setTimer(kTimedDisableTimer,
             timed.milliseconds / (options_.timerDivisor ? options_.timerDivisor : 1));
}

void ControlWnd::toggleRandomPickAtStart() {
    options_.randomPickAtStart = !options_.randomPickAtStart;
    if (options_.profile)
        options_.profile->writeInt(kOptionsSection, kRandomPickEntry,
                                   options_.randomPickAtStart ? 1 : 0);
}

void ControlWnd::pickRandomDefault() {
    rebuildCatalog();
    if (std::optional<size_t> i = randomPick(std::rand(), catalog_.size()))
        writeDefaultSaver(catalog_[*i]);
}

void ControlWnd::rebuildCatalog() {
    buildCatalog(catalog_, options_.directories);
}

void ControlWnd::setScreenSaverActive(bool active) {
    ::SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active ? TRUE : FALSE, nullptr,
                            SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
