#pragma once
// ControlWnd: the program's hidden main window. It owns the tray icon and
// its menu, carries out the menu's commands, runs the timer of a timed
// disable, and receives the links that running engines hand over (engines
// find it by its exact title). It is never shown.
#include "control/saver_catalog_win.h"
#include "control/tray_icon_win.h"
#include "control/tray_menu.h"
#include "framework/profile.h"
#include "framework/window.h"

#include <functional>
#include <string>
#include <vector>

class ControlWnd : public Window {
public:
    struct Options {
        // Where "Options" / "RandomPickAtStart" is saved; may be null.
        Profile* profile = nullptr;
        bool randomPickAtStart = false;
        // Where screen savers are looked for; empty: the System and Windows
        // directories.
        std::vector<std::string> directories;
        SystemFamily family = systemFamily();
        // Opens a handed-off link that passed the policy, or a folder that
        // exists (in its "folder:" form); empty: the shell.
        std::function<void(const std::string& url)> openUrl;
        // Divides the intervals of the timed disables (tests shorten them).
        unsigned timerDivisor = 1;
        // Asks the system to start its screen saver (NT family); empty: the
        // screen-saver command to the desktop window.
        std::function<void()> startSystemSaver;
    };

    // The tray icon's tooltip, also the name of the single running instance.
    static constexpr const char* kProductName = "Rerori Rudar Azorire";
    // The program's one option, kept in its per-user profile.
    static constexpr const char* kOptionsSection = "Options";
    static constexpr const char* kRandomPickEntry = "RandomPickAtStart";
    // The timer of a timed disable; at most one runs.
    static constexpr UINT_PTR kTimedDisableTimer = 0;
    // Sent to the window from the console's handler thread: run the exit steps.
    static constexpr UINT kExitStepsMessage = WM_APP + 1;

    explicit ControlWnd(Options options);
    ~ControlWnd() override;

    // Creates the hidden window (with the tray icon); false when it or the
    // icon cannot be created.
    bool create();

    // Loads the tray menu afresh and fills it from the catalogue and the
    // system's state, without showing it; returns its popup.
    HMENU prepareMenu();

    HMENU menuPopup() const { return menu_ ? ::GetSubMenu(menu_, 0) : nullptr; }
    const SaverCatalog& catalog() const { return catalog_; }
    const TrayIcon& trayIcon() const { return tray_; }
    int timedDisable() const { return timedDisable_; }
    bool busy() const { return busy_; }
    bool randomPickAtStart() const { return options_.randomPickAtStart; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    bool onCreate();
    void onDestroy();
    // The exit steps: the screen saver back on when a default exists, the
    // icon removed. Run once, by whichever comes first: the window's end, the
    // end of the session (where Windows may end the process without
    // destroying the window) or the console closing.
    void runExitSteps();
    static BOOL WINAPI onConsoleEvent(DWORD event);
    void onTimer();
    void onCommand(int id);
    void onTrayNotify(LPARAM mouseMessage);
    void onOpenUrl();
    void showMenu();

    void launchDefault();
    void runEntries(const EntryCommand& command);
    void enable();
    void disable();
    void startTimedDisable(const TimedDisable& timed);
    void toggleRandomPickAtStart();
    void pickRandomDefault();

    void rebuildCatalog();
    void setScreenSaverActive(bool active);

    Options options_;
    SaverCatalog catalog_;
    TrayIcon tray_;
    HMENU menu_ = nullptr; // kept loaded: the screen-saver commands read their item texts
    int timedDisable_ = 0; // 0, or the mark of the last timed disable (30, 1, 2 or 4)
    bool busy_ = false;    // set while a command runs, also through nested message loops
    // Sent to top-level windows when the shell's taskbar is (re)created.
    UINT taskbarCreated_ = 0;
    bool exitStepsRun_ = false;
};
