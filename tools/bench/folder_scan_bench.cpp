// Folder show benchmark: how soon the walk of a tree of N pictures in 1,000
// folders finds the first one (the show can start) and finds them all, what
// the list of found pictures costs per picture, and, in the same run, how
// soon a store of the same N items yields its first item. The tree is made
// on this machine's disk (empty files: the walk reads names, not pictures)
// and walked twice; the second, warm walk is the figure.
//
// Usage: folder_scan_bench [N ...]   (default 10000 100000)
#include "engine/show/folder_scan.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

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
};

ScanFigures walk(const fs::path& root) {
    FoundPictures found;
    std::atomic<bool> stop{false};
    PosixLister lister;
    const std::string rootPath = root.string();
    const std::u16string rootText(rootPath.begin(), rootPath.end());
    ScanFigures figures;
    const auto start = Clock::now();
    std::thread scan([&] { scanFolders(lister, {rootText}, {}, found, stop); });
    while (found.count() == 0 && !found.finished())
        std::this_thread::yield();
    figures.firstMs = ms(Clock::now() - start);
    scan.join();
    figures.allMs = ms(Clock::now() - start);
    figures.found = found.count();
    figures.beyondPerPicture = static_cast<double>(found.bytesHeld() - found.nameBytes()) /
                               static_cast<double>(figures.found);
    figures.namesPerPicture =
        static_cast<double>(found.nameBytes()) / static_cast<double>(figures.found);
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
    for (int i = 1; i < argc; ++i)
        sizes.push_back(static_cast<size_t>(std::strtoul(argv[i], nullptr, 10)));
    if (sizes.empty())
        sizes = {10000, 100000};
    const fs::path base =
        fs::temp_directory_path() / ("folder_scan_bench." + std::to_string(::getpid()));
    for (size_t n : sizes) {
        const fs::path root = base / std::to_string(n);
        makeTree(root, n);
        walk(root); // the first walk warms the disk cache
        const ScanFigures f = walk(root);
        const double store = storeFirstItemMs(base / ("store" + std::to_string(n) + ".ibx"), n);
        std::printf("%zu pictures in 1000 folders: first found %.2f ms, all %zu found %.1f ms; "
                    "list %.1f bytes per picture beyond its name (name %.1f bytes); "
                    "store of %zu items: first item %.2f ms\n",
                    n, f.firstMs, f.found, f.allMs, f.beyondPerPicture, f.namesPerPicture, n,
                    store);
        fs::remove_all(root);
    }
    fs::remove_all(base);
    return 0;
}
