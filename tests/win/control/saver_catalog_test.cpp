// Finding the installed screen savers and the system's default one.
#include "control/saver_catalog_win.h"
#include "tests/win/control/control_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

using namespace controltest;
using harness::TempDir;

namespace {

std::vector<std::pair<std::string, std::string>> listing(const SaverCatalog& c) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const SaverEntry& e : c)
        out.emplace_back(e.path, e.description);
    return out;
}

TEST(SaverCatalog, ListsBothDirectoriesByDescriptionSystemCopyFirst) {
    TempDir system, windows;
    installSaver(system, "photos.scr");
    installSaver(system, "Named.scr", "named");
    installSaver(system, "blank.scr", "empty");
    harness::copyFile(harness::binDir() + "kestrel.scr", system.path() + "kestrel.scr");
    harness::writeFile(system.path() + "junk.scr", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'e'});
    harness::writeFile(system.path() + "notes.txt", {'x'});
    ::CreateDirectoryA((system.path() + "folder.scr").c_str(), nullptr);
    installSaver(windows, "photos.scr");
    installSaver(windows, "Alpha.scr");

    SaverCatalog catalog{{"stale", "entry"}};
    buildCatalog(catalog, {system.path(), windows.path().substr(0, windows.path().size() - 1)});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {windows.path() + "Alpha.scr", "Alpha"},
        {system.path() + "blank.scr", "blank"},
        {system.path() + "Named.scr", "Fake Show"},
        {system.path() + "folder.scr", "folder"},
        {system.path() + "junk.scr", "junk"},
        {system.path() + "kestrel.scr", "Kestrel Slide Show"},
        {system.path() + "photos.scr", "photos"},
        {windows.path() + "photos.scr", "photos"},
    };
    EXPECT_EQ(listing(catalog), expected);
}

TEST(SaverCatalog, EntriesEqualButForCaseKeepTheirListingOrder) {
    TempDir dir;
    // Descriptions come from the file names here.
    installSaver(dir, "beta.scr");
    installSaver(dir, "Alpha.scr");
    TempDir second;
    installSaver(second, "alpha.scr");
    SaverCatalog catalog;
    buildCatalog(catalog, {dir.path(), second.path()});
    ASSERT_EQ(catalog.size(), 3u);
    EXPECT_EQ(catalog[0].description, "Alpha");
    EXPECT_EQ(catalog[1].description, "alpha");
    EXPECT_EQ(catalog[2].description, "beta");
}

TEST(SaverCatalog, DescriptionsBeyondAsciiSortByTheCodePage) {
    // Descriptions in the system code page (1252 here): bytes above 127 come
    // after the ASCII letters, not before them, and an accented capital
    // equals its small letter, so those two keep their listing order.
    const std::string small = "\xE9"
                              "clair",
                      capital = "\xC9"
                                "clair";
    for (const bool smallFirst : {true, false}) {
        SCOPED_TRACE(smallFirst);
        TempDir first, second;
        installSaver(first, (smallFirst ? small : capital) + ".scr");
        installSaver(first, "Zebra.scr");
        installSaver(second, (smallFirst ? capital : small) + ".scr");
        installSaver(second, "alpha.scr");
        SaverCatalog catalog;
        buildCatalog(catalog, {first.path(), second.path()});
        std::vector<std::string> descriptions;
        for (const SaverEntry& e : catalog)
            descriptions.push_back(e.description);
        EXPECT_EQ(descriptions,
                  (std::vector<std::string>{"alpha", "Zebra", smallFirst ? small : capital,
                                            smallFirst ? capital : small}));
    }
}

TEST(SaverCatalog, MissingDirectoriesAddNothing) {
    TempDir dir;
    SaverCatalog catalog{{"stale", "entry"}};
    buildCatalog(catalog, {dir.path() + "missing", dir.path()});
    EXPECT_TRUE(catalog.empty());
}

TEST(SaverCatalog, TheSystemsDirectoriesComeSystemFirst) {
    char system[MAX_PATH], windows[MAX_PATH];
    ::GetSystemDirectoryA(system, MAX_PATH);
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(saverDirectories(), (std::vector<std::string>{system, windows}));
}

TEST(SaverCatalog, ARedirectionGuardChangesNothingWhereThereIsNoRedirection) {
    // A 64-bit process sees the real System directory anyway; the guard
    // leaves it alone, and listing through it works as before.
    harness::TempDir dir;
    installSaver(dir, "Inside.scr");
    {
        const FileSystemRedirectionOff off;
#ifdef _WIN64
        EXPECT_FALSE(off.active());
#endif
    }
    SaverCatalog catalog;
    buildCatalog(catalog, {dir.path()});
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(catalog[0].description, "Inside");
}

TEST(SaverEntryLoad, CompletesPathsAndDescriptions) {
    TempDir dir;
    const std::string photos = installSaver(dir, "My Photos.scr");
    SaverEntry e;
    // The file name comes back as the directory spells it; the directory
    // part stays as given.
    const std::string given = shortPath(photos);
    ASSERT_NE(given, photos);
    ASSERT_TRUE(loadEntry(given, e));
    EXPECT_EQ(e.path, directoryPart(given) + "My Photos.scr");
    EXPECT_EQ(e.description, "My Photos");
    ASSERT_TRUE(loadEntry(dir.path() + "MY PHOTOS.SCR", e));
    EXPECT_EQ(e.path, photos);

    // A file that is no program at all is listed by its name.
    ASSERT_TRUE(harness::writeFile(dir.path() + "Notes.scr", {'n', 'o', 't', 'e', 's'}));
    ASSERT_TRUE(loadEntry(dir.path() + "Notes.scr", e));
    EXPECT_EQ(e.description, "Notes");

    EXPECT_FALSE(loadEntry(dir.path() + "gone.scr", e));
    EXPECT_FALSE(loadEntry("", e));
}

TEST(DefaultSaver, IsWrittenToBothStoresAndReadByFamily) {
    SystemSettingsScope settings;
    TempDir dir;
    SaverEntry e;
    ASSERT_TRUE(loadEntry(installSaver(dir, "Long Name Saver.scr", "named"), e));
    writeDefaultSaver(e);

    EXPECT_EQ(registrySaver(), e.path);
    // As stored: a REG_SZ string with its terminator, nothing after it. (The
    // wide read shows the stored size; the ANSI read may add a terminator.)
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t raw[MAX_PATH + 8];
    std::wmemset(raw, L'x', MAX_PATH + 8);
    DWORD type = 0, size = sizeof raw;
    ASSERT_EQ(::RegQueryValueExW(key, L"SCRNSAVE.EXE", nullptr, &type, reinterpret_cast<BYTE*>(raw),
                                 &size),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(size, (e.path.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(raw, size / sizeof(wchar_t)),
              std::wstring(e.path.begin(), e.path.end()) + L'\0');
    EXPECT_EQ(iniSaver(), shortPath(e.path));
    EXPECT_NE(iniSaver(), e.path);
    EXPECT_EQ(readDefaultSaver(MAX_PATH, SystemFamily::Nt), e.path);
    EXPECT_EQ(readDefaultSaver(MAX_PATH, SystemFamily::Windows9x), shortPath(e.path));
    EXPECT_EQ(systemFamily(), SystemFamily::Nt);

    SaverEntry found;
    ASSERT_TRUE(findDefaultSaver(found, SystemFamily::Nt));
    EXPECT_EQ(found.path, e.path);
    EXPECT_EQ(found.description, "Fake Show");
    // Through the short path of system.ini the long file name is found on disk.
    ASSERT_TRUE(findDefaultSaver(found, SystemFamily::Windows9x));
    EXPECT_EQ(found.path, directoryPart(shortPath(e.path)) + "Long Name Saver.scr");
}

TEST(DefaultSaver, AShortPathInTheRegistryIsAccepted) {
    SystemSettingsScope settings;
    TempDir dir;
    const std::string path = installSaver(dir, "Another Long Name.scr");
    setRegString(kDesktopKey, "SCRNSAVE.EXE", shortPath(path));
    EXPECT_EQ(readDefaultSaver(MAX_PATH), shortPath(path));
    SaverEntry found;
    ASSERT_TRUE(findDefaultSaver(found));
    EXPECT_EQ(found.description, "Another Long Name");
}

TEST(DefaultSaver, NoneWhenUnsetDeletedOrTooLong) {
    SystemSettingsScope settings;
    SaverEntry found;
    EXPECT_EQ(readDefaultSaver(MAX_PATH), "");
    EXPECT_FALSE(findDefaultSaver(found));

    TempDir dir;
    const std::string path = installSaver(dir, "doomed.scr");
    setRegString(kDesktopKey, "SCRNSAVE.EXE", path);
    EXPECT_TRUE(findDefaultSaver(found));
    ::DeleteFileA(path.c_str());
    EXPECT_FALSE(findDefaultSaver(found));

    // A value that does not fit the buffer reads as none.
    EXPECT_EQ(readDefaultSaver(path.size()), "");
    EXPECT_EQ(readDefaultSaver(path.size() + 1), path);
}

} // namespace
