#pragma once
// The show draws in the monitors' own pixels. Windows with per-monitor DPI
// awareness (version 2, Windows 10 1703 and later) create the show's windows
// per-monitor aware, so that a monitor whose scale differs from the primary's
// is not stretched (and blurred) by the system; the program itself stays
// system aware, as its manifest says, so that the settings dialog is laid out
// as before. Where the system has no such awareness nothing changes.
#include <windows.h>

// The windows the calling thread creates from now on are per-monitor aware
// (v2, or v1 where the system refuses v2). False where the system cannot do
// it.
bool usePerMonitorDpiOnThisThread();

// The calling thread takes the awareness of `window`, so that what it asks
// about the window's children (their sizes) is in the window's own pixels.
void matchThreadDpiToWindow(HWND window);
