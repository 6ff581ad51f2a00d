// The catalogue's order and the lookups by description.
#include "control/saver_catalog.h"

#include <gtest/gtest.h>

namespace {

// Builds a catalogue in exactly the given listing order from (path, description) pairs, so each
// case can state the order it starts from.
SaverCatalog catalogOf(std::initializer_list<std::pair<const char*, const char*>> entries) {
    SaverCatalog c;
    for (const auto& [path, description] : entries)
        c.push_back({path, description});
    return c;
}

// Reduces a catalogue to its paths in order, so an order check is one comparison of string
// vectors.
std::vector<std::string> paths(const SaverCatalog& c) {
    std::vector<std::string> out;
    for (const SaverEntry& e : c)
        out.push_back(e.path);
    return out;
}

TEST(SaverCatalogOrder, SortsByDescriptionIgnoringCaseAndKeepsEqualEntriesInListingOrder) {
    struct Case {
        SaverCatalog listed;
        std::vector<std::string> expected; // paths
    };
    // Each case pairs a listing order with the path order expected after sorting. The first two
    // cases list "Alpha" and "alpha" in opposite orders, and each keeps its own order, so entries
    // equal without case are not reordered.
    const Case cases[] = {
        {catalogOf({{"b", "beta"}, {"A", "Alpha"}, {"a", "alpha"}}), {"A", "a", "b"}},
        {catalogOf({{"a", "alpha"}, {"A", "Alpha"}, {"b", "beta"}}), {"a", "A", "b"}},
        // The same file in the System and the Windows directory: System first.
        {catalogOf({{"sys\\x", "Photos"}, {"win\\x", "Photos"}, {"win\\m", "Marquee"}}),
         {"win\\m", "sys\\x", "win\\x"}},
        {catalogOf({{"z", "zeta"}, {"y", "ypsilon"}, {"x", "XI"}, {"w", "Omega"}}),
         {"w", "x", "y", "z"}},
        {catalogOf({{"only", "One"}}), {"only"}},
        {catalogOf({}), {}},
        // A prefix sorts before the longer text.
        {catalogOf({{"2", "Stars and more"}, {"1", "STARS"}}), {"1", "2"}},
    };
    for (const Case& c : cases) {
        // The cases are const, so each sort works on a copy.
        SaverCatalog sorted = c.listed;
        sortCatalog(sorted, compareAsciiNoCase);
        EXPECT_EQ(paths(sorted), c.expected);
    }
}

TEST(SaverCatalogOrder, TheGivenComparisonDecides) {
    SaverCatalog c = catalogOf({{"1", "b"}, {"2", "a"}, {"3", "c"}});
    // The lambda returns a three-way result with its operands swapped, which gives a descending
    // order: descriptions c, b and a put paths 3, 1 and 2 first to last.
    sortCatalog(c, [](const std::string& a, const std::string& b) { return b.compare(a); });
    EXPECT_EQ(paths(c), (std::vector<std::string>{"3", "1", "2"}));
}

TEST(SaverCatalogLookup, EntriesAreFoundByExactDescription) {
    const SaverCatalog c = catalogOf({{"1", "Photos"}, {"2", "photos"}, {"3", "Photos"}});
    // Matches are returned as indices in catalogue order, and the comparison keeps case: "Photos"
    // finds 0 and 2, and "photos" finds only 1.
    EXPECT_EQ(entriesDescribed(c, "Photos"), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(entriesDescribed(c, "photos"), (std::vector<size_t>{1}));
    EXPECT_TRUE(entriesDescribed(c, "PHOTOS").empty());
    EXPECT_TRUE(entriesDescribed(c, "").empty());
}

TEST(SaverCatalogPaths, JoinsSplitsAndNamesFiles) {
    EXPECT_EQ(joinPath("C:\\WINDOWS", "a.scr"), "C:\\WINDOWS\\a.scr");
    // A directory that already ends in a backslash gets no second one.
    EXPECT_EQ(joinPath("C:\\", "a.scr"), "C:\\a.scr");
    // The directory part keeps its trailing separator, and a bare file name has no directory part
    // at all.
    EXPECT_EQ(directoryPart("C:\\WINDOWS\\SYSTEM32\\a.scr"), "C:\\WINDOWS\\SYSTEM32\\");
    EXPECT_EQ(directoryPart("a.scr"), "");

    struct Case {
        const char* path;
        const char* title;
    };
    // Only the last extension is dropped, so inner dots stay. A dot in a directory name is not an
    // extension. A drive colon or a forward slash ends the directory as a backslash does, and a
    // name that is only ".scr" leaves an empty title.
    const Case cases[] = {
        {"C:\\WINDOWS\\photos.scr", "photos"}, {"C:\\WINDOWS\\My.Slide.Show.SCR", "My.Slide.Show"},
        {"C:\\dir.x\\noext", "noext"},         {"C:photos.scr", "photos"},
        {"D:/mixed/slash.scr", "slash"},       {"C:\\WINDOWS\\.scr", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileTitle(c.path), c.title) << c.path;
}

} // namespace
