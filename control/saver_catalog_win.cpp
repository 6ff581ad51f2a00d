/*
 * Windows side of the catalogue. It lists "*.scr" files with WOW64 file-system redirection off
 * around each listing and reads each file's description from its string resource without running
 * it. It also reads and writes the system's default screen saver in the registry and in
 * system.ini. buildCatalog passes each found path through loadEntry and then sorts;
 * findDefaultSaver reads the stored path and loads it the same way.
 */
#include "control/saver_catalog_win.h"

#include "framework/system.h"

#include <windows.h>

#include <vector>

namespace {

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr const char* kSaverValue = "SCRNSAVE.EXE";
constexpr const char* kBootSection = "boot";
constexpr UINT kDescriptionId = 1;
constexpr int kDescriptionSize = 300;

std::string windowsDirectory() {
    char dir[MAX_PATH] = {};
    const UINT n = ::GetWindowsDirectoryA(dir, MAX_PATH);
    // A length of 0 means failure, and one of MAX_PATH or more means the buffer was too small;
    // both give "".
    return n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
}

std::string systemDirectory() {
    char dir[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryA(dir, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(dir, n) : std::string();
}

// The long name of a path as the directory listing spells it, or "" when
// the file cannot be found or the path made absolute.
std::string listedPath(const std::string& path) {
    WIN32_FIND_DATAA found;
    // FindFirstFileA on a plain path returns the file's own entry, whose cFileName is the long
    // name even when the path used an 8.3 name.
    HANDLE h = ::FindFirstFileA(path.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    ::FindClose(h);
    char full[MAX_PATH] = {};
    const DWORD n = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return "";
    // The path is the full path's directory plus the listed name, so "C:\\W\\LONGNA~1.SCR" comes
    // back as "C:\\W\\Long name.scr". The directory part keeps its spelling as given.
    return directoryPart(std::string(full, n)) + found.cFileName;
}

using DisableRedirectionProc = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionProc = BOOL(WINAPI*)(PVOID);

// Looked up when used: the oldest systems the program runs on lack them.
template <typename Proc> Proc kernelProc(const char* name) {
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<Proc>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)))
                  : nullptr;
}

bool isWow64() {
    using IsWow64Proc = BOOL(WINAPI*)(HANDLE, PBOOL);
    auto isWow64Process = kernelProc<IsWow64Proc>("IsWow64Process");
    BOOL wow64 = FALSE;
    return isWow64Process && isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

} // namespace

FileSystemRedirectionOff::FileSystemRedirectionOff() {
    if (!isWow64())
        return;
    // active_ is set only when the disable call succeeded, so the destructor reverts only what
    // this object turned off.
    if (auto disable = kernelProc<DisableRedirectionProc>("Wow64DisableWow64FsRedirection"))
        active_ = disable(&oldValue_) != FALSE;
}

FileSystemRedirectionOff::~FileSystemRedirectionOff() {
    if (!active_)
        return;
    if (auto revert = kernelProc<RevertRedirectionProc>("Wow64RevertWow64FsRedirection"))
        revert(oldValue_);
}

SystemFamily systemFamily() {
    return runsOnWindows9x() ? SystemFamily::Windows9x : SystemFamily::Nt;
}

int compareDescriptions(const std::string& a, const std::string& b) {
    // Folded to small letters in the system's code page (the run-time
    // library's own comparison folds only ASCII letters in its default
    // locale), then compared as unsigned bytes: texts beyond ASCII sort
    // after the ASCII letters, and a lead byte with its trail byte keeps
    // the order of the double-byte character.
    std::string la = a, lb = b;
    if (!la.empty())
        ::CharLowerBuffA(la.data(), static_cast<DWORD>(la.size()));
    if (!lb.empty())
        ::CharLowerBuffA(lb.data(), static_cast<DWORD>(lb.size()));
    const size_t n = la.size() < lb.size() ? la.size() : lb.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(la[i]);
        const auto cb = static_cast<unsigned char>(lb[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return la.size() < lb.size() ? -1 : la.size() > lb.size() ? 1 : 0;
}

std::vector<std::string> saverDirectories() {
    std::vector<std::string> dirs;
    // The System directory is listed first, so the stable sort keeps its copy ahead of a
    // Windows-directory copy with the same description.
    for (const std::string& d : {systemDirectory(), windowsDirectory()})
        if (!d.empty())
            dirs.push_back(d);
    return dirs;
}

void buildCatalog(SaverCatalog& catalog, const std::vector<std::string>& directories) {
    catalog.clear();
    for (const std::string& dir : directories) {
        const std::string pattern = joinPath(dir, "*.scr");
        // Redirection is off for one directory's whole listing, including each loadEntry call, and
        // comes back on at the end of each pass of the loop.
        const FileSystemRedirectionOff redirectionOff;
        WIN32_FIND_DATAA found;
        HANDLE h = ::FindFirstFileA(pattern.c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        const std::string listed = directoryPart(pattern);
        do {
            SaverEntry entry;
            // A file that vanished between the listing and loading is left out, because loadEntry
            // fails on a missing file.
            if (loadEntry(joinPath(listed, found.cFileName), entry))
                catalog.push_back(std::move(entry));
        } while (::FindNextFileA(h, &found));
        ::FindClose(h);
    }
    sortCatalog(catalog, compareDescriptions);
}

bool loadEntry(const std::string& path, SaverEntry& entry) {
    entry.path = path;
    entry.description.clear();
    if (path.empty() || ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    const std::string listed = listedPath(path);
    if (!listed.empty())
        entry.path = listed;
    // The file title is the fallback when the file has no string 1 or cannot be mapped as data.
    entry.description = fileTitle(entry.path);

    // As a data file: nothing of the screen saver runs in this process.
    HMODULE module = ::LoadLibraryExA(entry.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module) {
        char text[kDescriptionSize] = {};
        if (::LoadStringA(module, kDescriptionId, text, kDescriptionSize) > 0)
            entry.description = text;
        ::FreeLibrary(module);
    }
    return true;
}

std::string readDefaultSaver(size_t size, SystemFamily family) {
    // The buffer has one character more than size, left zero, so the text always ends even when
    // the stored value fills size characters.
    std::vector<char> buf(size + 1, '\0');
    // The Windows 9x family reads system.ini from the Windows directory (a bare file name), with
    // "" for a missing entry; the NT family reads the registry.
    if (family == SystemFamily::Windows9x) {
        ::GetPrivateProfileStringA(kBootSection, kSaverValue, "", buf.data(),
                                   static_cast<DWORD>(size), "SYSTEM.INI");
        return buf.data();
    }
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    // The extra zero in buf ends a value stored without its terminator.
    DWORD bytes = static_cast<DWORD>(size);
    // A value longer than size bytes makes the query fail, which reads as none.
    const bool ok =
        ::RegQueryValueExA(key, kSaverValue, nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()),
                           &bytes) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return ok ? std::string(buf.data()) : std::string();
}

bool findDefaultSaver(SaverEntry& entry, SystemFamily family) {
    const std::string path = readDefaultSaver(MAX_PATH, family);
    // Redirection goes off after the path is read and stays off for loadEntry, so a
    // System-directory path names the real System directory on 64-bit Windows.
    const FileSystemRedirectionOff redirectionOff;
    return !path.empty() && loadEntry(path, entry);
}

void writeDefaultSaver(const SaverEntry& entry) {
    HKEY key = nullptr;
    if (::RegCreateKeyA(HKEY_CURRENT_USER, kDesktopKey, &key) == ERROR_SUCCESS) {
        ::RegSetValueExA(key, kSaverValue, 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(entry.path.c_str()),
                         static_cast<DWORD>(entry.path.size() + 1));
        ::RegFlushKey(key);
        ::RegCloseKey(key);
    }

    char shortPath[MAX_PATH] = {};
    DWORD n = 0;
    {
        const FileSystemRedirectionOff redirectionOff;
        // system.ini receives the 8.3 path. It is taken with redirection off so that it names the
        // same file as the registry path.
        n = ::GetShortPathNameA(entry.path.c_str(), shortPath, MAX_PATH);
    }
    // When no short name can be had, system.ini is left unchanged, although the registry has
    // already been written.
    if (n == 0 || n >= MAX_PATH)
        return;
    const std::string ini = joinPath(windowsDirectory(), "system.ini");
    ::WritePrivateProfileStringA(kBootSection, kSaverValue, shortPath, ini.c_str());
    // Writes the system's cached copy of the file out.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
}
