#pragma once
// The installed screen savers as the tray menu lists them: one entry per file
// found, described by its string resource 1 or its file name, sorted by
// description. Entries keep no identity beyond their position; commands find
// them again by description. Portable: no <windows.h>; the directory listing
// and resource reading are in saver_catalog_win.cpp.
#include <cstddef>
#include <string>
#include <vector>

struct SaverEntry {
    std::string path;        // absolute directory + file name as the listing spells it
    std::string description; // string resource 1, or the file name without extension
};

using SaverCatalog = std::vector<SaverEntry>;

// Orders descriptions: negative, zero or positive like strcmp. The program
// passes the system's multibyte-aware, case-insensitive comparison.
using DescriptionCompare = int (*)(const std::string& a, const std::string& b);

// Case-insensitive for ASCII letters only; other bytes compare by value.
int compareAsciiNoCase(const std::string& a, const std::string& b);

// Sorts by description, ascending, keeping the listing order of entries that
// compare equal (the System directory's copy before the Windows directory's).
void sortCatalog(SaverCatalog& catalog, DescriptionCompare compare);

// Positions of the entries whose description is exactly `description`
// (case-sensitive), in catalogue order.
std::vector<size_t> entriesDescribed(const SaverCatalog& catalog, const std::string& description);

// "dir" + "\" (unless dir already ends with one) + name.
std::string joinPath(const std::string& dir, const std::string& name);
// The directory part of a path including its last '\' or '/', or "" when
// it has none.
std::string directoryPart(const std::string& path);
// The file name of a path without its directory and extension: the
// description of a screen saver that carries none.
std::string fileTitle(const std::string& path);
