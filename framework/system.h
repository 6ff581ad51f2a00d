#pragma once
// Facts about the running system that more than one part of the programs asks.
#include <windows.h>

// Windows 95, 98 or ME: the top bit of GetVersion's answer is set on them and
// clear on the NT family.
inline bool runsOnWindows9x() {
    return (::GetVersion() & 0x80000000u) != 0;
}
