// Benchmark, not a test: the pace of a show, measured inside the show's own
// process. It opens the store beside ENGINE.scr, runs the slide-show window
// full screen with its real worker on this thread's message loop, and reports
//   - the gap between the end of each hold (the picture fully on screen plus
//     the delay and 100 ms) and the window taking the next picture;
//   - the time the window's thread spends handling each new picture;
//   - how long a message posted to the window waits before the window's
//     thread takes it (a probe posted every 20 ms from another thread), the
//     way a key press or a mouse move would wait;
//   - the time from a key press (posted from another thread) to the window
//     being hidden and to the window being gone with its workers stopped;
//   - processor time while a prepared picture is held, and peak memory.
//
//   show_pace_bench.exe ENGINE.scr ITEMS KEY_AFTER_MS
//
// After ITEMS pictures (the store should use Cut only) the key is posted
// KEY_AFTER_MS after the last picture finished arriving.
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
#include <thread>
#include <vector>

namespace {

using harness::nowMs;
using harness::processCpuMs;

constexpr UINT kProbe = WM_APP + 500;

struct Stats {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what) {
        if (values.empty()) {
            std::printf("%-34s none\n", what);
            return;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        std::printf("%-34s n %3zu  median %7.1f  max %7.1f ms\n", what, v.size(), v[v.size() / 2],
                    v.back());
    }
};

// The show's workers, with the time their stop took.
class TimedWorkers : public ShowWorkerHost {
public:
    explicit TimedWorkers(std::unique_ptr<ShowWorkerHost> inner) : inner_(std::move(inner)) {}
    bool start(HWND window, bool preview) override { return inner_->start(window, preview); }
    void stop() override {
        const double t = nowMs();
        inner_->stop();
        if (stoppedAt < 0) {
            stopMs = nowMs() - t;
            stoppedAt = nowMs();
        }
    }
    double stopMs = -1;
    double stoppedAt = -1;

private:
    std::unique_ptr<ShowWorkerHost> inner_;
};

const char* sizeClass(uint32_t w, uint32_t h) {
    const uint64_t px = uint64_t{w} * h;
    if (px >= 20000000)
        return "24 MP";
    if (px >= 11000000)
        return "12 MP";
    if (px >= 8000000)
        return "10 MP";
    return "small";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: show_pace_bench ENGINE.scr ITEMS KEY_AFTER_MS\n");
        return 2;
    }
    const int items = std::atoi(argv[2]);
    const double keyAfterMs = std::atof(argv[3]);

    showbench::BenchStore store;
    if (!store.open("show_pace_bench", argv[1]))
        return 1;
    LoadedContent& content = store.content();
    const SaverSettings& settings = content.settings;
    const double holdMs =
        settings.display.delay * (settings.display.delayUnit == 0 ? 1000 : 60000) + 100.0;

    SlideShowWnd show(settings, content.content);
    if (!show.createFullScreen())
        return 1;
    std::atomic<int32_t> position{0};
    auto worker = store.pictureWorker(&position);
    auto timed = std::make_unique<TimedWorkers>(
        std::make_unique<WorkerThreads>(std::move(worker), nullptr, true));
    TimedWorkers* workers = timed.get();
    show.setWorkers(std::move(timed));
    const HWND window = show.hwnd();
    const double cpuStart = processCpuMs();
    show.startShow();
    HANDLE effect = show.effectEvent();

    // Probes: another thread posts one every 20 ms with its time.
    std::atomic<bool> probing{true};
    std::thread prober([&] {
        while (probing.load()) {
            const double t = nowMs();
            ::PostMessageA(window, kProbe, 0, static_cast<LPARAM>(t * 1000.0));
            ::Sleep(20);
        }
    });

    Stats gaps, handling, probes, period;
    std::vector<Stats> handlingBy(4);
    const char* classes[] = {"24 MP", "12 MP", "10 MP", "small"};
    int shown = 0;
    double done = -1;     // when the picture on screen finished arriving
    double lastDone = -1; // the one before
    bool effectSet = false;
    double keyAt = -1, hiddenAt = -1, goneAt = -1;
    double cpuHold = -1;
    std::atomic<double> hiddenSeen{-1};
    std::thread watcher;

    const double guard = nowMs() + 900000;
    while (nowMs() < guard) {
        MSG msg;
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (keyAt < 0 && shown >= items && done >= 0 && nowMs() >= done + keyAfterMs) {
                // The key: posted from another thread as input would come.
                keyAt = nowMs();
                watcher = std::thread([&] {
                    while (::IsWindow(window) && ::IsWindowVisible(window))
                        ::Sleep(1);
                    hiddenSeen.store(nowMs());
                });
                std::thread([window] { ::PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0); }).join();
                continue;
            }
            // While a long hold runs with the next picture ready: processor
            // time over the second before the key.
            if (cpuHold < 0 && shown >= items && done >= 0 && keyAfterMs >= 1500 &&
                nowMs() >= done + keyAfterMs - 1100) {
                const double c0 = processCpuMs();
                const double t0 = nowMs();
                while (nowMs() < t0 + 1000) {
                    if (::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) ==
                        WAIT_OBJECT_0) {
                        MSG m;
                        while (::PeekMessageA(&m, nullptr, kProbe, kProbe, PM_REMOVE)) {
                        }
                    }
                }
                cpuHold = processCpuMs() - c0;
                continue;
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        if (msg.message == WM_QUIT)
            break;
        const double t = nowMs();
        if (msg.message == kProbe) {
            probes.add(t - static_cast<double>(msg.lParam) / 1000.0);
            continue;
        }
        const bool picture = msg.message == WM_SHOW_IMAGE && msg.hwnd == window;
        int cls = -1;
        if (picture) {
            if (done >= 0 && shown < items)
                gaps.add(t - (done + holdMs));
            const auto* request = reinterpret_cast<const ShowImageRequest*>(msg.lParam);
            if (request->image) {
                const char* c =
                    sizeClass(request->image->sourceWidth(), request->image->sourceHeight());
                for (int i = 0; i < 4; ++i)
                    if (std::string(c) == classes[i])
                        cls = i;
            }
            effectSet = false;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
        const double after = nowMs();
        if (picture && shown < items) {
            handling.add(after - t);
            if (cls >= 0)
                handlingBy[cls].add(after - t);
        }
        if (keyAt >= 0 && !::IsWindow(window)) {
            goneAt = after;
            break;
        }
        if (effect != nullptr && !effectSet && ::IsWindow(window) &&
            ::WaitForSingleObject(effect, 0) == WAIT_OBJECT_0) {
            effectSet = true;
            lastDone = done;
            done = after;
            if (lastDone >= 0 && shown < items)
                period.add(done - lastDone);
            ++shown;
        }
    }
    probing.store(false);
    prober.join();
    if (watcher.joinable())
        watcher.join();
    hiddenAt = hiddenSeen.load();
    const double cpuTotal = processCpuMs() - cpuStart;

    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);

    std::printf("pictures %d, hold %.0f ms, key %.0f ms after the last arrived\n", shown, holdMs,
                keyAfterMs);
    gaps.print("gap hold end -> next picture");
    period.print("picture to picture");
    handling.print("window thread per picture");
    for (int i = 0; i < 4; ++i)
        handlingBy[i].print((std::string("  of which ") + classes[i]).c_str());
    probes.print("posted message waits");
    if (keyAt >= 0)
        std::printf("key -> hidden %.1f ms, -> workers stopped %.1f ms (the stop took %.1f ms), "
                    "-> window gone %.1f ms\n",
                    hiddenAt >= 0 ? hiddenAt - keyAt : -1.0,
                    workers->stoppedAt >= 0 ? workers->stoppedAt - keyAt : -1.0, workers->stopMs,
                    goneAt >= 0 ? goneAt - keyAt : -1.0);
    if (cpuHold >= 0)
        std::printf("processor time over 1 s of a held picture: %.0f ms\n", cpuHold);
    std::printf("processor time in all: %.0f ms\n", cpuTotal);
    std::printf("peak working set %.1f MB, peak pagefile usage %.1f MB\n",
                static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20),
                static_cast<double>(memory.PeakPagefileUsage) / (1 << 20));
    return goneAt >= 0 ? 0 : 1;
}
