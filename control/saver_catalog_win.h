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

// While one lives, a 32-bit process on 64-bit Windows sees the real System
// directory instead of the 32-bit one (SysWOW64) that the system otherwise
// shows it, so that both builds list and start the same screen savers. Keep
// it short: it affects every file access of the thread. Does nothing where
// there is no redirection (64-bit processes, 32-bit systems, systems before
// its functions existed).
class FileSystemRedirectionOff {
public:
    FileSystemRedirectionOff();
    ~FileSystemRedirectionOff();
    FileSystemRedirectionOff(const FileSystemRedirectionOff&) = delete;
    FileSystemRedirectionOff& operator=(const FileSystemRedirectionOff&) = delete;
    // Whether redirection was on and is now off.
    bool active() const { return active_; }

private:
    void* oldValue_ = nullptr;
    bool active_ = false;
};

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
