/*
 * Asks the system for each monitor's rectangle and primary flag, in enumeration order, and hands
 * them to layoutMonitors. The callback fills a vector that reaches it through the enumeration's
 * LPARAM.
 */
#include "engine/show/monitor_layout_win.h"

#include <utility>
#include <vector>

namespace {

// Each monitor's rectangle in virtual-screen coordinates, and whether it is
// the primary one.
using FoundMonitors = std::vector<std::pair<ScreenRect, bool>>;

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* found = reinterpret_cast<FoundMonitors*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // A monitor whose info cannot be read is left out, and returning TRUE lets the enumeration go
    // on to the rest.
    if (::GetMonitorInfoA(monitor, &info))
        found->push_back(
            {{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
             (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

} // namespace

MonitorLayout currentMonitorLayout(MonitorMode mode) {
    FoundMonitors found;
    ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    std::vector<ScreenRect> rects;
    // found.size() stands for no primary. The first monitor flagged primary wins: flags {false,
    // true, true} give primary 1.
    size_t primary = found.size();
    for (size_t i = 0; i < found.size(); ++i) {
        rects.push_back(found[i].first);
        if (found[i].second && primary == found.size())
            primary = i;
    }
    return layoutMonitors(rects, primary, mode);
}
