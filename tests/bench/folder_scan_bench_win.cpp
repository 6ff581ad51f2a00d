// The folder benchmark's walk on Windows: the engine's FolderScanThread over
// the wide-character file calls, as a folder show walks.
#include "engine/show/folder_scan_win.h"
#include "tests/bench/folder_scan_bench.h"

#include <windows.h>

#include <psapi.h>

#include <chrono>

// Starts the scan, then polls its list: the first loop yields with Sleep(0) so that firstMs is not
// rounded up to a scheduler tick, and it also ends when the walk finishes having found nothing, in
// which case firstMs is about allMs.
void walkTree(const std::u16string& root, double& firstMs, double& allMs,
              const std::function<void(const FoundPictures&)>& measure) {
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    FolderScanThread scan;
    const auto start = Clock::now();
    scan.start({root}, FolderScanOptions{});
    const FoundPictures& found = scan.found();
    while (found.count() == 0 && !found.finished())
        ::Sleep(0);
    firstMs = ms(Clock::now() - start);
    while (!found.finished())
        ::Sleep(1);
    allMs = ms(Clock::now() - start);
    // measure runs here, before scan goes out of scope, because found refers to the list held
    // inside scan.
    measure(found);
}

size_t privateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    if (::GetProcessMemoryInfo(::GetCurrentProcess(),
                               reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                               sizeof counters))
        return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return 0;
}

unsigned long processId() {
    return ::GetCurrentProcessId();
}
