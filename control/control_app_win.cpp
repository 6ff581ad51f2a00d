/*
 * Starts the tray program: it claims the single instance, names the per-user profile and reads the
 * random-pick option from it, then creates the hidden window that becomes the main window.
 */
#include "control/control_app_win.h"

#include "control/saver_catalog.h"

bool ControlApp::initInstance() {
    // A second instance stops here, before touching settings.
    if (!instanceGuard_.claim(ControlWnd::kProductName))
        return false;

    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    setRegistryKey(kRegistryCompany);
    // The profile must be named before profile() is read below.
    setProfileName(fileTitle(path));

    ControlWnd::Options options;
    options.profile = &profile();
    options.randomPickAtStart =
        profile().getInt(ControlWnd::kOptionsSection, ControlWnd::kRandomPickEntry, 0) != 0;
    window_ = std::make_unique<ControlWnd>(std::move(options));
    if (!window_->create())
        return false; // no tray icon: the program has nothing to show
    setMainWindow(window_->hwnd());
    return true;
}
