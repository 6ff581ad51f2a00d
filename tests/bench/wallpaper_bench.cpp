// Benchmark, not a test: opens the settings dialog of a store with many items
// whose Wallpaper page is the first tab, and reports the time from process
// start to the dialog shown with its thumbnails painted, the time to scroll
// the thumbnails to the end row by row with the wheel, the time of a jump to
// the top and back to the end with the scroll bar, and the engine's peak
// working set.
//
//   wallpaper_bench.exe ENGINE.scr TITLE ITEMS
//
// Every step waits for the grid to have painted (a WM_PAINT sent to it), so
// the times include the drawing of the cells that come into view.
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kWait = 120000; // guards against hangs only
constexpr int kWallpaperPage = 135, kGridId = 100;
constexpr int kCellW = 75, kCellH = 66, kGap = 6;

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, freq;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&freq);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

LRESULT sendWithin(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, kWait, &result);
    return static_cast<LRESULT>(result);
}

// Shown, active, and with a focused control: the dialog as a person sees it.
bool ready(HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::IsWindowVisible(dialog) &&
           ::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info) &&
           info.hwndActive == dialog && info.hwndFocus != nullptr;
}

// Has the grid paint what is invalid now, and returns once it has.
void painted(HWND grid) {
    sendWithin(grid, WM_PAINT, 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wallpaper_bench ENGINE.scr TITLE ITEMS\n");
        return 2;
    }
    const std::string title = std::string(argv[2]) + " Screen Saver";
    const int items = std::atoi(argv[3]);

    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    harness::Process engine;
    if (!engine.start(argv[1], "/c")) {
        std::fprintf(stderr, "wallpaper_bench: cannot start %s\n", argv[1]);
        return 1;
    }
    HWND dialog = harness::waitForWindow(engine.id(), "#32770", title.c_str(), kWait);
    while (dialog && !ready(dialog) && secondsSince(start) * 1000 < kWait)
        ::Sleep(5);
    HWND page = dialog ? ::GetDlgItem(dialog, kWallpaperPage) : nullptr;
    HWND grid = page ? ::GetDlgItem(page, kGridId) : nullptr;
    if (!grid || !::IsWindowVisible(page)) {
        std::fprintf(stderr, "wallpaper_bench: no Wallpaper page shown\n");
        return 1;
    }
    ::InvalidateRect(grid, nullptr, FALSE);
    painted(grid);
    const double open = secondsSince(start);

    // The rows from the layout rules: scrolling stops with the last row at
    // the bottom of the page.
    RECT client{};
    ::GetClientRect(grid, &client);
    const int columns = (client.right + 2) / (kCellW + kGap);
    const int pageRows = (client.bottom + 2) / (kCellH + kGap);
    const int rows = columns > 0 ? (items + columns - 1) / columns : items;
    const int steps = rows - pageRows > 0 ? rows - pageRows : 0;

    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    const LPARAM at = MAKELPARAM(10, 10);
    for (int i = 0; i < steps; ++i) {
        sendWithin(dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
        painted(grid);
    }
    const double wheel = secondsSince(t);

    ::QueryPerformanceCounter(&t);
    sendWithin(grid, WM_VSCROLL, SB_TOP, 0);
    painted(grid);
    const double top = secondsSince(t);
    ::QueryPerformanceCounter(&t);
    sendWithin(grid, WM_VSCROLL, SB_BOTTOM, 0);
    painted(grid);
    const double bottom = secondsSince(t);

    const std::string memory = harness::peakMemoryText(engine.handle());

    ::PostMessageA(::GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
    DWORD code = 99;
    const bool ended = engine.waitExit(30000, code);

    std::printf("items: %d, grid %ld x %ld: %d columns, %d rows, %d per page\n", items,
                client.right, client.bottom, columns, rows, pageRows);
    std::printf("dialog shown with the Wallpaper page painted: %.0f ms after process start\n",
                open * 1000);
    std::printf("wheel, %d rows down to the end: %.0f ms (%.2f ms per row)\n", steps, wheel * 1000,
                steps > 0 ? wheel * 1000 / steps : 0.0);
    std::printf("scroll bar jump to the top: %.1f ms, to the end: %.1f ms\n", top * 1000,
                bottom * 1000);
    std::printf("%s\n", memory.c_str());
    std::printf("engine ended: %s, exit code %lu\n", ended ? "yes" : "no", code);
    return ended && code == 0 ? 0 : 1;
}
