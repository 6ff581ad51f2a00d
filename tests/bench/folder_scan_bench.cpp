// Folder show benchmark: how soon the walk of a tree of N pictures in 1,000
// folders finds the first one (the show can start) and finds them all, what
// the list of found pictures costs per picture, and, in the same run, how
// soon a store of the same N items yields its first item. The tree is made
// on this machine's disk (empty files: the walk reads names, not pictures)
// and walked twice; the second, warm walk is the figure.
//
// Built for Windows as well (tests/bench/run-folder-bench.sh runs
// it under Wine): there the walk is the engine's own, FolderScanThread over
// the wide-character file calls, and the process's private bytes before and
// after the walk give a second figure of the memory per picture.
//
// Usage: folder_scan_bench [--tree DIR] [N ...]   (default 10000 100000)
//   --tree DIR   the trees are already made, in DIR/N (the Windows build's
//                script makes them on the Linux side, which is quicker)
#include "tests/bench/folder_scan_bench.h"
#include "engine/show/folder_scan.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifndef _WIN32
namespace {

std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c == u'\\' ? '/' : static_cast<char>(c));
    return out;
}

// Lists with readdir; names are ASCII here. Hidden: a leading dot.
class PosixLister : public FolderLister {
public:
    bool list(const std::u16string& folder,
              const std::function<bool(const FolderEntry&)>& entry) override {
        const std::string path = narrow(folder);
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr)
            return false;
        FolderEntry e;
        while (const dirent* d = ::readdir(dir)) {
            e.name.assign(d->d_name, d->d_name + std::char_traits<char>::length(d->d_name));
            e.isFolder = d->d_type == DT_DIR;
            e.reparsePoint = d->d_type == DT_LNK;
            e.hidden = d->d_name[0] == '.';
            e.system = false;
            if (!entry(e))
                break;
        }
        ::closedir(dir);
        return true;
    }
};

} // namespace

// The walk elsewhere than Windows: scanFolders over readdir.
void walkTree(const std::u16string& root, double& firstMs, double& allMs,
              const std::function<void(const FoundPictures&)>& measure) {
    FoundPictures found;
    std::atomic<bool> stop{false};
    PosixLister lister;
    const auto start = Clock::now();
    std::thread scan([&] { scanFolders(lister, {root}, {}, found, stop); });
    while (found.count() == 0 && !found.finished())
        std::this_thread::yield();
    firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    scan.join();
    allMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    measure(found);
}

size_t privateBytes() {
    return 0;
}

unsigned long processId() {
    return static_cast<unsigned long>(::getpid());
}
#endif

namespace {

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void makeTree(const fs::path& root, size_t pictures) {
    const size_t folders = 1000, perFolder = pictures / folders;
    for (size_t f = 0; f < folders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Folder %04zu", f);
        const fs::path folder = root / name;
        fs::create_directories(folder);
        for (size_t p = 0; p < perFolder; ++p) {
            char file[32];
            std::snprintf(file, sizeof file, "IMG_%05zu.JPG", f * perFolder + p);
            std::ofstream(folder / file);
        }
    }
}

struct ScanFigures {
    double firstMs = 0, allMs = 0;
    size_t found = 0;
    double beyondPerPicture = 0, namesPerPicture = 0;
    double privatePerPicture = 0; // Windows: the process's private bytes
};

ScanFigures walk(const fs::path& root) {
    ScanFigures figures;
    const size_t privateBefore = privateBytes();
    walkTree(root.u16string(), figures.firstMs, figures.allMs, [&](const FoundPictures& found) {
        figures.found = found.count();
        if (figures.found == 0)
            return;
        const auto n = static_cast<double>(figures.found);
        if (privateBefore > 0)
            figures.privatePerPicture =
                (static_cast<double>(privateBytes()) - static_cast<double>(privateBefore)) / n;
        figures.beyondPerPicture = static_cast<double>(found.bytesHeld() - found.nameBytes()) / n;
        figures.namesPerPicture = static_cast<double>(found.nameBytes()) / n;
    });
    return figures;
}

// A store of n items of a few bytes each, and the time from opening it to
// holding its first item's data.
double storeFirstItemMs(const fs::path& file, size_t n) {
    {
        StoreWriter writer;
        const std::vector<uint8_t> data = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (size_t i = 0; i < n; ++i) {
            writer.add("100", std::to_string(i), data);
            writer.add("103", std::to_string(i), std::vector<uint8_t>(248, 0));
        }
        std::string error;
        if (!writer.write(file.string(), &error)) {
            std::fprintf(stderr, "store: %s\n", error.c_str());
            return -1;
        }
    }
    const auto start = Clock::now();
    ContentStore store;
    std::vector<uint8_t> data;
    uint32_t count = 0;
    if (!store.openPath(file.string(), true) || !store.countGroup("100", count) ||
        !readItemData(store, 0, data))
        return -1;
    return ms(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<size_t> sizes;
    fs::path trees;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--tree" && i + 1 < argc)
            trees = argv[++i];
        else
            sizes.push_back(static_cast<size_t>(std::strtoul(argv[i], nullptr, 10)));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    const unsigned long id = processId();
    const fs::path base = fs::temp_directory_path() / ("folder_scan_bench." + std::to_string(id));
    fs::create_directories(base);
    for (size_t n : sizes) {
        const fs::path root = (trees.empty() ? base : trees) / std::to_string(n);
        if (trees.empty())
            makeTree(root, n);
        // The first walk warms the disk cache; the process's memory is
        // measured in it, before the freed list leaves reusable memory behind.
        const double privatePerPicture = walk(root).privatePerPicture;
        const ScanFigures f = walk(root);
        const double store = storeFirstItemMs(base / ("store" + std::to_string(n) + ".ibx"), n);
        std::printf("%zu pictures in 1000 folders: first found %.2f ms, all %zu found %.1f ms; "
                    "list %.1f bytes per picture beyond its name (name %.1f bytes)",
                    n, f.firstMs, f.found, f.allMs, f.beyondPerPicture, f.namesPerPicture);
        if (privatePerPicture != 0)
            std::printf(", process private bytes %.1f per picture", privatePerPicture);
        std::printf("; store of %zu items: first item %.2f ms\n", n, store);
        if (trees.empty())
            fs::remove_all(root);
    }
    fs::remove_all(base);
    return 0;
}
