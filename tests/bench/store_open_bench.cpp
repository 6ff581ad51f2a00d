// Store open benchmark, built for this machine and for Windows (run under
// Wine): for stores of N items (group "100" with its "103" information, as
// a content store has them), the time from opening the store to holding its
// first item's data, in a fresh process and, with --churn, again after the
// process's heap has held and freed many small blocks (as a folder show's
// list of pictures leaves it). Target: a 10,000-item store under 100 ms under
// Wine, also with the heap checks of the test environment (warn+heap).
//
//   store_open_bench [--churn] [N ...]   (default 10000 100000)
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool makeStore(const fs::path& file, size_t n) {
    StoreWriter writer;
    const std::vector<uint8_t> data = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        writer.add("100", std::to_string(i), data);
        writer.add("103", std::to_string(i), std::vector<uint8_t>(248, 0));
    }
    std::string error;
    if (!writer.write(file.string(), &error)) {
        std::fprintf(stderr, "store_open_bench: %s\n", error.c_str());
        return false;
    }
    return true;
}

// Open, count the items, read the first one's data; -1 when that fails.
double openToFirstItemMs(const fs::path& file) {
    const auto start = Clock::now();
    ContentStore store;
    std::vector<uint8_t> data;
    uint32_t count = 0;
    if (!store.openPath(file.string(), true) || !store.countGroup("100", count) ||
        !readItemData(store, 0, data))
        return -1;
    return msSince(start);
}

// Holds and frees blocks of a folder show's list of names (about 300,000
// names of 20 to 110 bytes), every other one first.
void churnHeap() {
    std::vector<std::unique_ptr<std::string>> names(300000);
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = std::make_unique<std::string>(20 + (i * 7919) % 90, 'x');
    for (size_t i = 0; i < names.size(); i += 2)
        names[i].reset();
}

} // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    bool churn = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--churn")
            churn = true;
        else
            sizes.push_back(static_cast<size_t>(std::strtoul(argv[i], nullptr, 10)));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    const fs::path dir =
        fs::temp_directory_path() /
        ("store_open_bench." + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    std::vector<fs::path> files;
    for (size_t n : sizes) {
        files.push_back(dir / ("store" + std::to_string(n) + ".ibx"));
        if (!makeStore(files.back(), n))
            return 1;
    }
    std::printf("open to first item, ms (first, then best of 5):\n");
    for (int churned = 0; churned < (churn ? 2 : 1); ++churned) {
        if (churned == 1)
            churnHeap();
        for (size_t i = 0; i < sizes.size(); ++i) {
            const double first = openToFirstItemMs(files[i]);
            double best = first;
            for (int run = 0; run < 5; ++run)
                best = std::min(best, openToFirstItemMs(files[i]));
            std::printf("  %7zu items, %-24s %9.2f %9.2f\n", sizes[i],
                        churned ? "after a heap churn:" : "fresh process:", first, best);
            std::fflush(stdout);
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
