// tiller: the tray program. This first version owns its hidden hand-off
// window, through which running engines reach it, and ends when that window
// is closed; the tray icon and its commands come later.
#include "framework/application.h"
#include "framework/window.h"

namespace {

// The title by which engines find the program on the desktop "default".
constexpr const char* kHandOffWindowTitle = "Halcyon Rerori Rudar Azorire";

class HandOffWindow : public Window {
protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override {
        if (msg == WM_DESTROY)
            return 0;
        return defaultProc(msg, wp, lp);
    }
};

class TillerApp : public Application {
public:
    bool initInstance() override {
        Window::CreateParams p;
        p.title = kHandOffWindowTitle;
        p.style = WS_OVERLAPPEDWINDOW; // never shown
        if (!window_.create(p))
            return false;
        setMainWindow(window_.hwnd());
        return true;
    }

private:
    HandOffWindow window_;
};

TillerApp theTillerApp;

} // namespace
