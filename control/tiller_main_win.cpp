// tiller.exe: the tray program's single application object.
#include "control/control_app_win.h"

namespace {
ControlApp theControlApp;
} // namespace
