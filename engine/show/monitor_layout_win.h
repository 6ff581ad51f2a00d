#pragma once
// The monitors as the system has them now, laid out for the show by the
// portable rules of monitor_layout.h.
#include "engine/show/monitor_layout.h"

#include <windows.h>

// The layout of the monitors the system reports at this moment; empty when
// it reports none.
MonitorLayout currentMonitorLayout(MonitorMode mode);

inline RECT toRect(const ScreenRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}
