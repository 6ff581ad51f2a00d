// The engine program's one application object; the framework's WinMain runs it.
#include "engine/app/saver_app_win.h"

static SaverApp theSaverApp;
