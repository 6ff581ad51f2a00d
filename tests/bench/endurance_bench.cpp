// Benchmark, not a test: runs a show for a while and reports what the engine
// holds near its start and at the end: working set, private bytes, kernel
// handles, GDI and USER objects. A show that holds flat leaks nothing.
//
//   endurance_bench.exe ENGINE.scr SECONDS [INTERVAL]   (a sample every INTERVAL
//                                                      seconds, default 60)
//   endurance_bench.exe ENGINE.scr --stop MS           (the key MS ms after the start;
//                                                      reports how long the engine
//                                                      takes to end after it)
#include "tests/win/harness/win_harness.h"

#include <psapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Sample {
    double workingSetMb = 0;
    double privateMb = 0;
    DWORD handles = 0;
    DWORD gdiObjects = 0;
    DWORD userObjects = 0;
    double cpuSeconds = 0;
};

Sample sample(HANDLE process) {
    Sample s;
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    if (::GetProcessMemoryInfo(process, &m, sizeof m)) {
        s.workingSetMb = static_cast<double>(m.WorkingSetSize) / (1 << 20);
        s.privateMb = static_cast<double>(m.PagefileUsage) / (1 << 20);
    }
    ::GetProcessHandleCount(process, &s.handles);
    s.gdiObjects = ::GetGuiResources(process, GR_GDIOBJECTS);
    s.userObjects = ::GetGuiResources(process, GR_USEROBJECTS);
    FILETIME created, ended, kernel, user;
    if (::GetProcessTimes(process, &created, &ended, &kernel, &user)) {
        auto t = [](const FILETIME& f) {
            return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) |
                                       f.dwLowDateTime) /
                   1e7;
        };
        s.cpuSeconds = t(kernel) + t(user);
    }
    return s;
}

void print(const char* when, const Sample& s) {
    std::printf("%-6s working set %7.1f MB, private %7.1f MB", when, s.workingSetMb, s.privateMb);
    // Wine reports none of these for another process (0); Windows does.
    if (s.handles != 0 || s.gdiObjects != 0 || s.userObjects != 0)
        std::printf(", handles %5lu, GDI objects %5lu, USER objects %5lu", s.handles, s.gdiObjects,
                    s.userObjects);
    if (s.cpuSeconds > 0)
        std::printf(", processor %.1f s", s.cpuSeconds);
    std::printf("\n");
}

// Posts a key to every top-level window of the engine, as a user's key
// reaches the show.
void postKey(const harness::Process& engine) {
    for (HWND w : harness::topLevelWindows(engine.id()))
        ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: endurance_bench ENGINE.scr SECONDS [INTERVAL]\n");
        return 2;
    }
    if (std::string(argv[2]) == "--stop" && argc > 3) {
        harness::Process engine;
        if (!engine.start(argv[1], "/s"))
            return 1;
        ::Sleep(static_cast<DWORD>(std::atoi(argv[3])));
        const DWORD keyAt = ::GetTickCount();
        postKey(engine);
        DWORD code = 99;
        const bool ended = engine.waitExit(60000, code);
        std::printf("key to process end %lu ms%s\n", ::GetTickCount() - keyAt,
                    ended ? "" : " (did not end)");
        return ended ? 0 : 1;
    }
    const DWORD seconds = static_cast<DWORD>(std::atoi(argv[2]));
    const DWORD interval = argc > 3 && std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : 60;
    harness::Process engine;
    if (!engine.start(argv[1], "/s")) {
        std::fprintf(stderr, "endurance_bench: cannot start %s\n", argv[1]);
        return 1;
    }
    // The start: once the show has run for a few seconds (window, first
    // pictures, buffers all made).
    ::Sleep(8000);
    const Sample start = sample(engine.handle());
    print("start", start);
    DWORD at = 8;
    for (; at + interval < seconds; at += interval) {
        ::Sleep(interval * 1000);
        char when[16];
        std::snprintf(when, sizeof when, "%lus", static_cast<unsigned long>(at + interval));
        print(when, sample(engine.handle()));
    }
    if (at < seconds)
        ::Sleep((seconds - at) * 1000);
    const Sample end = sample(engine.handle());
    print("end", end);

    postKey(engine);
    DWORD code = 99;
    const bool ended = engine.waitExit(30000, code);
    std::printf("engine ended: %s, exit code %lu\n", ended ? "yes" : "no", code);
    return ended && code == 0 ? 0 : 1;
}
