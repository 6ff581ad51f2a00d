#pragma once
// Finding the installed screen savers and reading and writing which one the
// system starts. The system keeps its default in two places: the registry
// (HKEY_CURRENT_USER "Control Panel\Desktop" "SCRNSAVE.EXE", the long path),
// read on the NT family, and "system.ini" [boot] "SCRNSAVE.EXE" (the short
// path), read on Windows 95/98/ME. Both are always written.
#include "control/saver_catalog.h"

#include <cstddef>
#include <string>
#include <vector>

enum class SystemFamily { Nt, Windows9x };
// The running system's family, from the top bit of GetVersion.
SystemFamily systemFamily();

// The system's multibyte-aware, case-insensitive comparison of descriptions.
int compareDescriptions(const std::string& a, const std::string& b);

// Where screen savers are installed: the System directory, then the Windows
// directory. A directory whose name cannot be obtained is left out.
std::vector<std::string> saverDirectories();

// Empties the catalogue, lists "*.scr" in each directory in turn and sorts
// the entries by description. An unreadable directory adds nothing.
void buildCatalog(SaverCatalog& catalog,
                  const std::vector<std::string>& directories = saverDirectories());

// Completes an entry from a path: the long file name as the directory
// spells it, described by the file's string resource 1 (read without running
// the file) or its file name. False for an empty path or a missing file.
bool loadEntry(const std::string& path, SaverEntry& entry);

// The path the system names as its screen saver, unchanged (it may be a
// short path), or "" when there is none. `size` is the buffer size in
// characters: a longer value reads as none.
std::string readDefaultSaver(size_t size, SystemFamily family = systemFamily());

// The default screen saver as an entry when one is set, its file exists and
// loadEntry succeeds on it.
bool findDefaultSaver(SaverEntry& entry, SystemFamily family = systemFamily());

// Makes the entry's file the system's screen saver in both places. A store
// that cannot be written is skipped; the other is still written.
void writeDefaultSaver(const SaverEntry& entry);
