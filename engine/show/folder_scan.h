#pragma once
// Walking the user's picture folders for the show. The walk goes folder by
// folder in name order, a folder's pictures before its sub-folders, so the
// order it finds pictures in is the show's sequential order. It never follows
// a reparse point (junction, symbolic link, mount point) into a folder, so it
// cannot walk round in a loop; skips hidden and system entries, file links and
// files whose data is not on this machine (cloud placeholders, offline files:
// reading them would download them); passes over a folder it cannot list
// (gone, denied, an unreachable share); and looks at its stop flag before
// every entry, so stopping it never waits for a whole folder. What it keeps is
// bounded: so many pictures in all, so many entries of one folder.
// The file system is an interface: the engine lists folders through the
// system's wide-character calls, the tests through a fake. Portable: no
// <windows.h>.
#include "common/natural_order.h" // the walk's name order, naturalNameLess
#include "engine/show/found_pictures.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry {
    std::u16string name;
    bool isFolder = false;
    bool hidden = false;
    bool system = false;
    bool reparsePoint = false;
    bool remote = false; // its data is elsewhere: fetched when read (cloud, offline)
};

class FolderLister {
public:
    virtual ~FolderLister() = default;
    // Calls entry for each entry of folder (a full path, no trailing
    // separator except a drive's root), "." and ".." left out; stops early
    // when entry returns false. False when the folder cannot be listed.
    virtual bool list(const std::u16string& folder,
                      const std::function<bool(const FolderEntry&)>& entry) = 0;
};

// What a file's name says it holds.
enum class PictureFileKind {
    None,   // not a picture by its extension
    Engine, // BMP, GIF, JPEG, PNG, JPEG 2000: the engine's own decoders
    System, // TIFF, WebP, HEIF, AVIF, camera RAW: the system's codecs, where installed
};
PictureFileKind pictureFileKind(std::u16string_view name);

// The extension of name, lower-case (ASCII), without its dot; empty for none.
std::u16string fileExtension(std::u16string_view name);

// True when the first bytes of a file (at least kPictureHeadBytes when the
// file is that long) are those of a picture format the engine or the system's
// codecs may read: a file that is not is passed over before it is read whole.
inline constexpr size_t kPictureHeadBytes = 32;
bool looksLikePicture(const uint8_t* head, size_t size);

// A path as the system's file calls take it at any length and literally: a
// full path ("C:\...", "\\server\share\...") gets the "\\?\" form
// ("\\?\UNC\server\share\..." for a share), so that a name like "CON.jpg"
// is a file, not a device, and "Photos." keeps its dot. As that form takes
// every name literally, '/' is turned into '\', repeated separators become
// one and "." and ".." components are resolved first (never above the drive
// or share). Relative paths and those already in that form stay as they are.
std::u16string longPathForm(const std::u16string& path);

// Roots as the walk takes them: empty ones, repeats and (with sub-folders)
// folders inside an earlier root dropped, trailing separators removed.
std::vector<std::u16string> distinctRoots(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders);
// The same as the numbers of the roots kept, in order.
std::vector<uint32_t> distinctRootNumbers(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders);

struct FolderScanOptions {
    bool includeSubfolders = true;
    size_t maxDepth = 64; // deeper folders are passed over
    // The walk ends when it has found this many pictures; a folder's entries
    // past the second limit are passed over.
    size_t maxPictures = 1000000;
    size_t maxEntriesPerFolder = 100000;
    // With systemCodecsKnown, systemExtensions are the extensions (lower-case,
    // no dot) of files the system's codecs can read on this machine, and
    // files of the system's kinds with other extensions are left out of the
    // walk. The engine's own formats always count.
    bool systemCodecsKnown = false;
    std::vector<std::u16string> systemExtensions;
    // Where a sequential show resumes: the walk goes from the folder of this
    // picture (a root's number and the path below it, '\' between components)
    // to the end of the walk, then from the start up to that folder, so that
    // the show can start at once. Empty: from the start.
    uint32_t startRoot = 0;
    std::u16string startAt;
};

struct FolderScanCounts {
    size_t foldersListed = 0;
    size_t foldersPassedOver = 0; // could not be listed, or too deep
    size_t linksSkipped = 0;      // reparse points (folders and files)
    size_t hiddenSkipped = 0;
    size_t otherFiles = 0;     // not pictures by name, or no codec on this machine
    size_t remoteSkipped = 0;  // pictures whose data is not on this machine
    size_t entriesCut = 0;     // past a folder's limit of entries
    bool memoryRanOut = false; // the walk ended for want of memory
};

// Walks roots in order into found, then marks found finished (also when
// stopped, full or out of memory). Roots that cannot be listed are passed
// over like any folder. A root's number in found is its number in roots.
FolderScanCounts scanFolders(FolderLister& lister, const std::vector<std::u16string>& roots,
                             const FolderScanOptions& options, FoundPictures& found,
                             const std::atomic<bool>& stop);
