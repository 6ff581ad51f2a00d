/*
 * Portable helpers of the catalogue: a stable bubble sort by description, a lookup by exact
 * description, and path splitting that treats both '\\' and '/' as separators.
 */
#include "control/saver_catalog.h"

#include <utility>

namespace {

unsigned char foldAscii(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

int compareAsciiNoCase(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const int ca = foldAscii(static_cast<unsigned char>(a[i]));
        const int cb = foldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    // When the common part is equal, the shorter string sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void sortCatalog(SaverCatalog& catalog, DescriptionCompare compare) {
    // Neighbour swaps only on "greater": equal entries never pass each other.
    if (catalog.size() < 2)
        return;
    bool swapped = true;
    // Passes repeat until one makes no swap. Each pass carries the greatest unsorted entry to its
    // place, so n entries take at most n passes.
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < catalog.size(); ++i) {
            if (compare(catalog[i].description, catalog[i + 1].description) > 0) {
                std::swap(catalog[i], catalog[i + 1]);
                swapped = true;
            }
        }
    }
}

std::vector<size_t> entriesDescribed(const SaverCatalog& catalog, const std::string& description) {
    std::vector<size_t> found;
    for (size_t i = 0; i < catalog.size(); ++i)
        if (catalog[i].description == description)
            found.push_back(i);
    return found;
}

std::string joinPath(const std::string& dir, const std::string& name) {
    // An empty directory yields the bare name. Only '\\' counts as an existing separator, so
    // "C:/x" with "a.scr" gives "C:/x\\a.scr".
    if (dir.empty() || dir.back() == '\\')
        return dir + name;
    return dir + "\\" + name;
}

std::string directoryPart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileTitle(const std::string& path) {
    size_t start = path.size();
    // Scans back to the last '\\', '/' or drive colon, so "C:\\W\\stars.scr" and "C:stars.scr"
    // both give "stars". Only the last dot is cut, so "a.b.scr" gives "a.b".
    while (start > 0 && !isSeparator(path[start - 1]) && path[start - 1] != ':')
        --start;
    std::string name = path.substr(start);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}
