#pragma once
// The folder walk on a thread of its own, over the system's wide-character
// file calls, so that names in any script are found whatever the code page.
// The show reads what it has found so far at any time. Stopping never waits
// for a folder that takes long to list (an unreachable network share): the
// walk's state is shared with its thread, which ends on its own.
#include "engine/records/folder_source.h"
#include "engine/show/folder_scan.h"
#include "engine/show/found_pictures.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Lists a folder with FindFirstFileExW; attributes give hidden, system,
// reparse points and files whose data is elsewhere (cloud, offline). The
// short form of the listing (no 8.3 names) is refused before Windows 7: the
// lister then asks for the standard form, from then on.
class Win32FolderLister : public FolderLister {
public:
    using FindFirst = HANDLE(WINAPI*)(LPCWSTR, FINDEX_INFO_LEVELS, LPVOID, FINDEX_SEARCH_OPS,
                                      LPVOID, DWORD);
    // find: the system's FindFirstFileExW unless given (tests).
    explicit Win32FolderLister(FindFirst find = nullptr);
    bool list(const std::u16string& folder,
              const std::function<bool(const FolderEntry&)>& entry) override;

private:
    FindFirst find_;
    bool standardInfo_ = false;
};

// The attributes that say a file's data is not on this machine: reading it
// fetches it (a cloud placeholder, an offline file).
inline constexpr DWORD kRemoteDataAttributes = 0x00400000   // recall on data access
                                               | 0x00040000 // recall on open
                                               | FILE_ATTRIBUTE_OFFLINE;

// The extensions (lower-case, no dot) of the picture decoders installed on
// this machine, as the system's imaging codecs list them; false when they
// cannot be asked.
bool systemCodecExtensions(std::vector<std::u16string>& extensions);

// A root as the walk takes it: a full path (the system's normalisation, once:
// a relative path made full, "." and ".." resolved), without its trailing
// separator. Empty for an empty root.
std::u16string fullRootPath(const std::u16string& root);

// Reads at most size bytes from the start of a file into head (got: how many)
// without following a reparse point; false for a file that cannot be opened,
// is a link or has its data elsewhere (cloud, offline).
bool readFileHeadWide(const std::u16string& path, uint8_t* head, size_t size, size_t& got);

// What the show has read from the user's folders in this process (for tests
// and measurements).
struct FolderReadTally {
    std::atomic<uint64_t> opened{0};
    std::atomic<uint64_t> bytes{0};
};
FolderReadTally& folderReadTally();

// A folder of the store or of the user's settings, with the environment
// variables of this user expanded.
std::u16string expandFolder(const std::string& utf8Folder);

// Reads a whole file by its wide path; false for a file that cannot be read,
// is empty or is larger than limit bytes, for a link of any kind (it is not
// followed), a file whose data is not on this computer (a cloud placeholder,
// an offline file: reading would fetch it), something that is not a file on a
// disk (a pipe, a device), and when `stop` (an event; may be null) is set
// before the read ends: the read waits on it in pieces.
bool readFileWide(const std::u16string& path, std::vector<uint8_t>& data, uint64_t limit,
                  HANDLE stop);

class FolderScanThread {
public:
    FolderScanThread();
    ~FolderScanThread();
    FolderScanThread(const FolderScanThread&) = delete;
    FolderScanThread& operator=(const FolderScanThread&) = delete;

    // Starts the walk of roots; false when the thread cannot start (the list
    // is then finished and empty).
    bool start(const std::vector<std::u16string>& roots, const FolderScanOptions& options);
    // Asks the walk to stop and waits for it at most waitMs.
    void stop(uint32_t waitMs = 200);

    const FoundPictures& found() const { return shared_->found; }

private:
    struct Shared {
        FoundPictures found;
        std::atomic<bool> stop{false};
        std::vector<std::u16string> roots;
        FolderScanOptions options;
    };
    static DWORD WINAPI threadMain(void* parameter);

    std::shared_ptr<Shared> shared_;
    HANDLE thread_ = nullptr;
};
