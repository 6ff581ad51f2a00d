// Store lookup benchmark. Targets: reading every item of a store with 20,000
// items in random order costs no more than twice reading them in file order,
// and opening a store stays linear in its size.
//
//   store_bench [items]        (default 20000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the elapsed time in seconds as a double, from the steady clock so wall-clock changes do
// not disturb the figures.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Items of group "100" with their "103" information, as a content store has them.
std::string makeStore(const std::filesystem::path& dir, uint32_t items) {
    // Seeded with the item count, so a store of a given size has the same data sizes on every run.
    std::mt19937 random(items);
    StoreWriter writer;
    for (uint32_t i = 0; i < items; ++i) {
        // Each item's data is 512 to 2559 bytes, filled with the low byte of its number; item 300,
        // for example, is filled with 44.
        std::vector<uint8_t> data(512 + random() % 2048, static_cast<uint8_t>(i));
        writer.add("100", std::to_string(i), std::move(data));
        // Every item's information is 248 bytes, the fixed size readAll reads back for group
        // "103".
        writer.add("103", std::to_string(i), std::vector<uint8_t>(248, 1));
    }
    // The file name carries the item count, so the four stores main builds lie side by side in the
    // directory.
    const std::string path = (dir / ("bench_" + std::to_string(items) + ".ibx")).string();
    if (!writer.write(path)) {
        std::fprintf(stderr, "store_bench: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// Best of a few runs.
template <typename Body> double best(int runs, Body body) {
    // Starts far above any real time so the first run always sets it; with zero runs the result
    // stays 1e30.
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        fastest = std::min(fastest, secondsSince(start));
    }
    return fastest;
}

double readAll(ContentStore& store, const std::vector<uint32_t>& order, bool byName) {
    // 4096 bytes holds the largest record either group has: 2559 bytes of data or 248 of
    // information.
    std::vector<uint8_t> buffer(4096);
    return best(3, [&] {
        for (uint32_t index : order) {
            uint32_t size = 0;
            const std::string name = std::to_string(index);
            // By index, the loop value serves as the position; by name, its decimal string is the
            // name makeStore gave the item. Either way the size is asked first, and only that many
            // bytes are read.
            bool ok = byName ? store.sizeOf("100", name.c_str(), size) &&
                                   store.readRecord("100", name.c_str(), buffer.data(), size)
                             : store.sizeAt("100", index, size) &&
                                   store.readRecordAt("100", index, buffer.data(), size);
            // The information is read by position in both modes, so the modes differ only in how
            // the data is found.
            ok = ok && store.readRecordAt("103", index, buffer.data(), 248);
            // Any failed read ends the process with status 1, so no timing is printed for a store
            // that cannot be read.
            if (!ok) {
                std::fprintf(stderr, "store_bench: read of item %u failed\n", index);
                std::exit(1);
            }
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    const uint32_t items =
        argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 20000;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "kestrel_store_bench";
    std::filesystem::create_directories(dir);

    // Opens stores of a quarter, half, once and twice the requested size. With the default 20000
    // that is 5000, 10000, 20000 and 40000 items, and a linear open shows as a flat ns-per-entry
    // column, counting two entries per item.
    std::printf("open (best of 5), directory of 2 entries per item:\n");
    std::string path; // the store of `items` items, read below
    for (uint32_t n : {items / 4, items / 2, items, items * 2}) {
        const std::string storePath = makeStore(dir, n);
        if (n == items)
            path = storePath;
        const double seconds = best(5, [&] {
            // The store is built and destroyed inside the timed body, so each run includes both
            // opening and closing.
            ContentStore store;
            if (!store.openPath(storePath, true))
                std::exit(1);
        });
        std::printf("  %6u items  %8.2f ms  %6.1f ns per entry\n", n, seconds * 1e3,
                    seconds * 1e9 / (2.0 * n));
    }

    ContentStore store;
    if (!store.openPath(path, true))
        return 1;
    std::vector<uint32_t> order(items);
    // File order is 0, 1, 2 and so on; the shuffle uses a fixed seed, so every run reads the same
    // permutation.
    std::iota(order.begin(), order.end(), 0U);
    std::vector<uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(42));

    // All three passes read the one store opened above.
    const double inOrder = readAll(store, order, false);
    const double random = readAll(store, shuffled, false);
    const double randomByName = readAll(store, shuffled, true);
    std::printf("read every item (data and information), best of 3, %u items:\n", items);
    std::printf("  file order, by index     %8.2f ms\n", inOrder * 1e3);
    std::printf("  random order, by index   %8.2f ms  (%.2f x file order)\n", random * 1e3,
                random / inOrder);
    std::printf("  random order, by name    %8.2f ms  (%.2f x file order)\n", randomByName * 1e3,
                randomByName / inOrder);
    // The files are removed before the verdict, so a missed target leaves nothing behind in the
    // temp directory.
    std::filesystem::remove_all(dir);
    // Both random passes must stay within twice file order. With file order at 10 ms, 18 ms meets
    // the target and 21 ms does not; the exit status is 1 when it is missed.
    const bool met = random <= 2 * inOrder && randomByName <= 2 * inOrder;
    std::printf("target (random <= 2 x file order): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
