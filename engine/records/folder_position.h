#pragma once
// Where a picture lies in a folder show, in the two forms the engine keeps it:
// during the show by its root's number (the walk compares positions), and
// between shows by its root's text (the "FolderPosition" value in "Runtime",
// engine/settings/folder_settings.h). Portable: no <windows.h>.
#include <cstdint>
#include <string>

// A picture of the walk: the number of its root in the show's list of roots,
// and its path below that root.
struct FolderPosition {
    uint32_t root = 0;
    std::u16string relative; // components joined by '\'; empty: no position
    bool operator==(const FolderPosition&) const = default;
};

// The same picture kept for the next show: its root by the text that names it
// in the user's list of folders (UTF-8, environment variables unexpanded), as a
// root's number changes when a folder before it is added, removed or gives no
// pictures today.
struct SavedFolderPosition {
    std::string root;
    std::u16string relative; // components joined by '\'
    bool operator==(const SavedFolderPosition&) const = default;
};
