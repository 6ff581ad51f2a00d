// The picture library of folder shows at the walk's cap: a million pictures in
// a thousand folders, every picture's facts learned, a tenth shown this round.
// Prints the bytes a picture takes beyond its name on disk and in memory (the
// folder table shared out), beside the walk's own list of the same pictures
// (FoundPictures) as the anchor, and the times of a merge, a re-walk's merge,
// a save, a read and a random draw.
// Run: build/native-release/tests/bench/picture_library_bench [PICTURES [FOLDERS]]
#include "engine/show/found_pictures.h"
#include "engine/show/picture_library.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class Lcg : public RandomSource {
public:
    int32_t next() override {
        return static_cast<int32_t>((state_ = state_ * 1103515245u + 12345u) >> 17);
    }

private:
    uint32_t state_ = 1;
};

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::u16string number(size_t v, size_t width) {
    std::u16string s(width, u'0');
    for (size_t i = width; i-- > 0; v /= 10)
        s[i] = static_cast<char16_t>(u'0' + v % 10);
    return s;
}

struct Listing {
    std::vector<std::u16string> folders;
    std::vector<std::u16string> names; // the same names in every folder
};

bool merge(PictureLibrary& lib, const Listing& listing, size_t pictures, uint64_t time,
           double& ms) {
    const auto start = std::chrono::steady_clock::now();
    LibraryMerge m(lib);
    const size_t perFolder = listing.names.size();
    for (size_t f = 0, n = 0; f < listing.folders.size() && n < pictures; ++f) {
        if (!m.folder(0, listing.folders[f]))
            return false;
        for (size_t i = 0; i < perFolder && n < pictures; ++i, ++n)
            if (!m.picture(listing.names[i], {2000000 + n, time}))
                return false;
    }
    const bool ok = m.finish(true, lib);
    ms = msSince(start);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const size_t pictures = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const size_t folderCount = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    if (pictures == 0 || folderCount == 0)
        return 2;
    Listing listing;
    const size_t perFolder = (pictures + folderCount - 1) / folderCount;
    for (size_t f = 0; f < folderCount; ++f)
        listing.folders.push_back(u"C:\\Users\\someone\\Pictures\\" + number(2000 + f / 12, 4) +
                                  u"\\" + number(f % 12 + 1, 2) + u" Trip");
    for (size_t i = 0; i < perFolder; ++i)
        listing.names.push_back(u"IMG_" + number(i, 6) + u".jpg");

    PictureLibrary lib;
    double mergeMs = 0, rewalkMs = 0;
    if (!merge(lib, listing, pictures, 7, mergeMs))
        return 1;
    Lcg random;
    for (size_t i = 0; i < lib.count(); ++i)
        lib.learned(i, {6000, 4000, static_cast<uint8_t>(1 + i % 8), 20260101});
    auto start = std::chrono::steady_clock::now();
    const size_t draws = lib.count() / 10;
    for (size_t i = 0; i < draws; ++i)
        lib.nextRandom(random);
    const double drawMs = msSince(start) / static_cast<double>(draws);

    std::vector<uint8_t> file;
    start = std::chrono::steady_clock::now();
    if (!lib.save(file))
        return 1;
    const double saveMs = msSince(start);
    PictureLibrary back;
    start = std::chrono::steady_clock::now();
    if (back.load(file.data(), file.size()) != LibraryLoad::Loaded)
        return 1;
    const double loadMs = msSince(start);
    // The next walk finds the same pictures: a merge that changes nothing.
    if (!merge(back, listing, pictures, 7, rewalkMs))
        return 1;

    // The anchor: the walk's own list of the same pictures.
    FoundPictures found;
    const uint32_t root = found.addRoot(0, u"C:\\Users\\someone\\Pictures");
    for (size_t f = 0, n = 0; f < folderCount && n < pictures; ++f) {
        const uint32_t year = found.addFolder(root, number(2000 + f / 12, 4));
        const uint32_t folder = found.addFolder(year, number(f % 12 + 1, 2) + u" Trip");
        for (size_t i = 0; i < perFolder && n < pictures; ++i, ++n)
            found.addPicture(folder, listing.names[i]);
    }

    const double n = static_cast<double>(lib.count());
    // On disk a name takes two bytes a unit and no end; in memory it keeps its end.
    const double diskNames = static_cast<double>(lib.nameBytes()) - 2 * n;
    std::printf("pictures %zu in %zu folders\n", lib.count(), lib.folderCount());
    std::printf("file %zu bytes: %.1f bytes a picture beyond its name (goal under 40)\n",
                file.size(), (static_cast<double>(file.size()) - diskNames) / n);
    std::printf("memory %zu bytes: %.1f bytes a picture beyond its name (goal under 60)\n",
                back.bytesHeld(), static_cast<double>(back.bytesHeld() - back.nameBytes()) / n);
    std::printf("anchor, the walk's list: %zu bytes: %.1f bytes a picture beyond its name\n",
                found.bytesHeld(), static_cast<double>(found.bytesHeld() - lib.nameBytes()) / n);
    std::printf("merge of a first walk %.0f ms, of a walk that changes nothing %.0f ms\n", mergeMs,
                rewalkMs);
    std::printf("save %.0f ms, read %.0f ms, a random draw %.3f ms\n", saveMs, loadMs, drawMs);
    return 0;
}
