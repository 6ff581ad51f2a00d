// Benchmark, not a test: starts a show of large pictures and reports the time
// from process start to the first picture on screen, the time per item after
// it, and the engine's peak memory once `items` pictures have been shown.
//
//   show_bench.exe ENGINE.scr ITEMS [HOLD_SECONDS]
//
// With HOLD_SECONDS (for a store with a long delay) it also reports the
// engine's processor time over that many seconds after the last item
// arrived, while the picture is held.
//
// The pictures must differ at the centre of the screen from one item to the
// next, and the store must use Cut only, so that a change of the centre pixel
// marks a picture fully on screen.
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

uint32_t centrePixel() {
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    return harness::captureScreen(RECT{x, y, x + 1, y + 1})[0];
}

// User plus kernel time of a process, in milliseconds.
double cpuMilliseconds(HANDLE process) {
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(process, &created, &ended, &kernel, &user))
        return -1;
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, freq;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&freq);
    return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(freq.QuadPart);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: show_bench ENGINE.scr ITEMS\n");
        return 2;
    }
    const int items = std::atoi(argv[2]);
    constexpr double kGuardSeconds = 600;

    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    harness::Process engine;
    if (!engine.start(argv[1], "/s")) {
        std::fprintf(stderr, "show_bench: cannot start %s\n", argv[1]);
        return 1;
    }
    uint32_t colour = 0;
    int shown = 0;
    double first = 0;
    while (shown < items && secondsSince(start) < kGuardSeconds) {
        const uint32_t now = centrePixel();
        if (now != 0 && now != colour) {
            colour = now;
            if (++shown == 1)
                first = secondsSince(start);
        }
        ::Sleep(5);
    }
    const double total = secondsSince(start);

    const int holdSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
    double holdCpu = 0, cpuBefore = 0;
    if (holdSeconds > 0) {
        cpuBefore = cpuMilliseconds(engine.handle());
        ::Sleep(static_cast<DWORD>(holdSeconds) * 1000);
        holdCpu = cpuMilliseconds(engine.handle()) - cpuBefore;
    }

    const std::string memory = harness::peakMemoryText(engine.handle());

    for (HWND w : harness::topLevelWindows(engine.id()))
        ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    DWORD code = 99;
    const bool ended = engine.waitExit(30000, code);

    std::printf("items shown: %d of %d\n", shown, items);
    std::printf("first picture on screen: %.0f ms after process start\n", first * 1000);
    if (shown > 1)
        std::printf("then %.0f ms per item\n", (total - first) * 1000 / (shown - 1));
    if (holdSeconds > 0)
        std::printf("processor time while the picture was held for %d s: %.0f ms (%.0f ms "
                    "before)\n",
                    holdSeconds, holdCpu, cpuBefore);
    std::printf("%s\n", memory.c_str());
    std::printf("engine ended: %s, exit code %lu\n", ended ? "yes" : "no", code);
    return shown == items && ended && code == 0 ? 0 : 1;
}
