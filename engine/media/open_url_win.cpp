#include "engine/media/open_url_win.h"

// Links are not opened yet: the hand-off to the tray program and the shell
// come with media playback.
void openUrlFromShow(const std::string& /*url*/, int /*showCommand*/) {}
