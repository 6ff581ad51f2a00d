#pragma once
// Walking the user's picture folders for the show. The walk goes folder by
// folder in name order, a folder's pictures before its sub-folders, so the
// order it finds pictures in is the show's sequential order. It never follows
// a reparse point (junction, symbolic link, mount point) into a folder, so it
// cannot walk round in a loop; skips hidden and system entries; passes over a
// folder it cannot list (gone, denied, an unreachable share); and looks at its
// stop flag before every entry, so stopping it never waits for a whole folder.
// The file system is an interface: the engine lists folders through the
// system's wide-character calls, the tests through a fake. Portable: no
// <windows.h>.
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

// Name order of the walk: letters without regard to case (ASCII), runs of
// digits by their value ("IMG_9" before "IMG_10"), then by code unit.
bool naturalNameLess(std::u16string_view a, std::u16string_view b);

// A path as the system's file calls take it at any length: a full path of
// 248 units or more ("C:\...", "\\server\share\...") gets the "\\?\" form
// ("\\?\UNC\server\share\..." for a share), with '/' turned into '\', as
// that form takes names literally. Shorter paths, relative ones and those
// already in that form stay as they are.
std::u16string longPathForm(const std::u16string& path);

// Roots as the walk takes them: empty ones, repeats and (with sub-folders)
// folders inside an earlier root dropped, trailing separators removed.
std::vector<std::u16string> distinctRoots(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders);

struct FolderScanOptions {
    bool includeSubfolders = true;
    size_t maxDepth = 64; // deeper folders are passed over
};

struct FolderScanCounts {
    size_t foldersListed = 0;
    size_t foldersPassedOver = 0; // could not be listed, or too deep
    size_t linksSkipped = 0;      // reparse points to folders
    size_t hiddenSkipped = 0;
    size_t otherFiles = 0; // not pictures by name
};

// Walks roots in order into found, then marks found finished (also when
// stopped). Roots that cannot be listed are passed over like any folder.
FolderScanCounts scanFolders(FolderLister& lister, const std::vector<std::u16string>& roots,
                             const FolderScanOptions& options, FoundPictures& found,
                             const std::atomic<bool>& stop);
