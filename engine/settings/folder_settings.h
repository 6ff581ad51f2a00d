#pragma once
// The user's choices for a folder store, kept beside the Options values:
// "Folders" (REG_BINARY, the same layout as the store's folder source record:
// version, include sub-folders flag, count, zero-ended UTF-8 folders) and
// "FolderCaptions" (REG_DWORD, a FolderCaption). Read and written only when
// the store has a folder source and the profile location is usable; the
// store's folders are the defaults. Portable: no <windows.h>.
#include "engine/records/folder_position.h"
#include "engine/records/folder_source.h"
#include "engine/settings/settings_persistence.h"

#include <cstddef>
#include <cstdint>
#include <string>

// "FolderPosition" in "Runtime": the picture on screen when a sequential
// folder show last ended (REG_BINARY, little-endian: uint32 kFolderPositionMark;
// uint32 n, the bytes of the root's text as the user's list of folders holds it
// (UTF-8, environment variables unexpanded, 1 to kFolderSourceMaxPath); those n
// bytes; then the path below that root as UTF-16LE, 1 to kMaxFolderPositionUnits
// units, no zero unit, no end mark). Values written by older engines began with
// a root's number (below kFolderSourceMaxFolders) and are ignored: that number
// counted only the roots that had pictures in their show. The three names are
// those of ProfileValue's table (settings_persistence.h).
inline constexpr size_t kMaxFolderPositionUnits = 32767;
inline constexpr uint32_t kFolderPositionMark = 0xFFFFFFFFu;

// What a folder picture's caption is made of.
enum class FolderCaption : int32_t {
    None = 0,
    FileName = 1,   // the file's name without its extension
    FolderName = 2, // the name of the folder it lies in
    DateTaken = 3,  // the date in its EXIF data, "YYYY-MM-DD"; none without
    AuthorText = 4, // the caption of the store's first item
};
inline constexpr int32_t kFolderCaptionCount = 5;

// Lays the user's values over source and caption: a stored "Folders" that
// decodes replaces source, a stored "FolderCaptions" of 0 to 4 replaces
// caption. Anything else leaves them as they were. source holds the store's
// defaults on the way in: those that name no folder of this machine (see
// isLocalDefaultFolder) are dropped first, whatever the location.
void loadFolderSettings(const RegistryLocation& where, Profile& profile, FolderSource& source,
                        int32_t& caption);

// Which of the two values a save writes: a value the user left as it was is
// not written, so that the store's defaults keep reaching that user.
inline constexpr unsigned kFolderListPart = 1;    // "Folders"
inline constexpr unsigned kFolderCaptionPart = 2; // "FolderCaptions"
inline constexpr unsigned kAllFolderParts = kFolderListPart | kFolderCaptionPart;

// Writes the values parts names; false when the location is unusable, the
// folders break the record's limits, or a write failed.
bool saveFolderSettings(const RegistryLocation& where, Profile& profile, const FolderSource& source,
                        int32_t caption, unsigned parts = kAllFolderParts);

// The picture a sequential folder show stopped at. False, leaving position as
// it was, when nothing usable is stored (an older value included) or the
// location is unusable.
bool loadFolderPosition(const RegistryLocation& where, Profile& profile,
                        SavedFolderPosition& position);

// Writes the position; false when the location is unusable, the root is empty
// or too long, the path is empty, too long or holds a zero unit, or the write
// failed.
bool saveFolderPosition(const RegistryLocation& where, Profile& profile,
                        const SavedFolderPosition& position);
