// Benchmark, not a test: the pace of a show on several monitors, measured
// inside the show's own process. It opens the store beside ENGINE.scr (which
// should use Cut only, so that a picture has arrived when the window has
// handled it), runs the slide-show window over every monitor with the given
// Monitors choice and its real worker on this thread's message loop for
// SECONDS, then posts a key, and reports per pane (0 the primary's):
//   - the time from one picture's arrival to the next one's, against the
//     hold (the delay and 100 ms);
//   - the gap between the end of a hold and the window taking the next
//     picture for that pane;
//   - the time the window's thread spends handling each new picture;
//   - for the primary, the time from taking a picture to the end of its
//     transition (with a store whose effect is not Cut);
// and the process's peak memory.
//
//   show_monitors_bench.exe ENGINE.scr MONITORS SECONDS
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "tests/bench/bench_show.h"
#include "tests/win/harness/win_harness.h"

#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using harness::nowMs;

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const std::string& what) const {
        if (values.empty()) {
            std::printf("  %-30s none\n", what.c_str());
            return;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        std::printf("  %-30s n %3zu  min %7.1f  median %7.1f  max %7.1f ms\n", what.c_str(),
                    v.size(), v.front(), v[v.size() / 2], v.back());
    }
};

struct PaneFigures {
    double lastArrived = -1;
    Stats period;
    Stats gap;
    Stats handling;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: show_monitors_bench ENGINE.scr MONITORS SECONDS\n");
        return 2;
    }
    const int32_t monitors = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);

    showbench::BenchStore store;
    if (!store.open("show_monitors_bench", argv[1]))
        return 1;
    LoadedContent& content = store.content();
    const SaverSettings& settings = content.settings;
    const double holdMs =
        settings.display.delay * (settings.display.delayUnit == 0 ? 1000 : 60000) + 100.0;

    SlideShowWnd show(settings, content.content);
    if (!show.createFullScreen(monitors))
        return 1;
    std::atomic<int32_t> position{0};
    show.setWorkers(std::make_unique<WorkerThreads>(store.pictureWorker(&position), nullptr, true));
    const HWND window = show.hwnd();
    show.startShow();

    std::vector<PaneFigures> panes(1 + show.sidePaneCount());
    Stats transition;           // the primary's
    double transitionFrom = -1; // the primary took a picture with a transition
    const double start = nowMs();
    double keyAt = -1;
    while (true) {
        MSG msg;
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (keyAt < 0 && nowMs() >= start + seconds * 1000) {
                keyAt = nowMs();
                ::PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
                continue;
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT)
            break;
        const double t = nowMs();
        const bool picture = msg.message == WM_SHOW_IMAGE && msg.hwnd == window && keyAt < 0;
        const size_t pane = picture ? static_cast<size_t>(msg.wParam) : 0;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        const double after = nowMs();
        if (keyAt < 0 && ::IsWindow(window)) {
            if (picture && pane == 0)
                transitionFrom = show.transitionRunning() ? t : -1;
            else if (transitionFrom >= 0 && !show.transitionRunning()) {
                transition.add(after - transitionFrom);
                transitionFrom = -1;
            }
        }
        if (picture && pane < panes.size()) {
            PaneFigures& p = panes[pane];
            p.handling.add(after - t);
            if (p.lastArrived >= 0) {
                p.period.add(after - p.lastArrived);
                p.gap.add(t - (p.lastArrived + holdMs));
            }
            p.lastArrived = after; // a cut: on screen when handled
        }
        if (keyAt >= 0 && !::IsWindow(window))
            break;
    }

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    std::printf("Monitors %d, %zu pane(s), hold %.0f ms, %.0f s\n", monitors, panes.size(), holdMs,
                seconds);
    for (size_t i = 0; i < panes.size(); ++i) {
        std::printf(" pane %zu%s\n", i, i == 0 ? " (primary)" : "");
        panes[i].period.print("picture to picture");
        panes[i].gap.print("gap hold end -> next picture");
        panes[i].handling.print("window thread per picture");
        if (i == 0)
            transition.print("transition (picture to end)");
    }
    std::printf("peak working set %.1f MB, peak pagefile usage %.1f MB\n",
                static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20),
                static_cast<double>(memory.PeakPagefileUsage) / (1 << 20));
    return 0;
}
