#pragma once
// ControlApp: the tray program's application object. It allows one running
// instance, reads the program's option and creates the hidden main window,
// which does everything else.
#include "control/control_wnd_win.h"
#include "control/instance_guard_win.h"
#include "framework/application.h"

#include <memory>

class ControlApp : public Application {
public:
    // The per-user key: Software\<kRegistryCompany>\<program base name>.
    static constexpr const char* kRegistryCompany = "Halcyon Software";

    bool initInstance() override;

private:
    InstanceGuard instanceGuard_;
    std::unique_ptr<ControlWnd> window_;
};
