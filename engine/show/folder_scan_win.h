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

// Lists a folder with FindFirstFileExW; attributes give hidden, system and
// reparse points.
class Win32FolderLister : public FolderLister {
public:
    bool list(const std::u16string& folder,
              const std::function<bool(const FolderEntry&)>& entry) override;
};

// UTF-8 to UTF-16 and back (invalid input gives an empty result).
std::u16string wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::u16string& text);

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
