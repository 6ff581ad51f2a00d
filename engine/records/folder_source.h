#pragma once
// The folder source: an optional record (settings/folders) that tells the
// engine to show the pictures of folders on the user's machine, chosen by the
// user, beside or instead of the store's own items. An engine that does not
// know the record ignores it; stores without it are unchanged.
//
// Layout (little-endian, plain bytes after deciphering):
//   0   uint32  version, 1
//   4   int32   include sub-folders flag (0 off)
//   8   uint32  number of folders, 0 to kFolderSourceMaxFolders
//   12  the folders, each UTF-8 text ended by a zero byte, 1 to
//       kFolderSourceMaxPath bytes before its zero
// Nothing may follow the last folder. Environment variables are written as
// %NAME% and stay unexpanded in the store: they are expanded on the user's
// machine, where they name that user's folders. Portable: no <windows.h>.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace records {
inline constexpr const char* kFolderSourceName = "folders"; // in group "settings"
} // namespace records

inline constexpr uint32_t kFolderSourceVersion = 1;
inline constexpr size_t kFolderSourceMaxFolders = 64;
inline constexpr size_t kFolderSourceMaxPath = 1023;
inline constexpr size_t kFolderSourceHeaderSize = 12;

struct FolderSource {
    bool includeSubfolders = true;
    std::vector<std::string> folders; // UTF-8, environment variables unexpanded
    bool operator==(const FolderSource&) const = default;
};

// The record's bytes. False when the source breaks the layout's limits (too
// many folders, an empty or too long folder, a zero byte or text that is not
// UTF-8); bytes is then empty.
bool encodeFolderSource(const FolderSource& source, std::vector<uint8_t>& bytes);

// Reads the record. False (source cleared) on any other version, a count above
// the limit, a folder that is empty, too long, not UTF-8 or runs past the end,
// or bytes after the last folder.
bool decodeFolderSource(const uint8_t* data, size_t size, FolderSource& source);

// True when a store's default folder names a folder of the user's own machine
// by its text: a drive-absolute path (C:\Photos, c:/Photos) or one that starts
// with an environment variable (%USERPROFILE%\Pictures; the name is ended by a
// separator or by the text). A store is made by someone else, and a path that
// names another machine (\\host\share, //host/x, \\host@SSL\x), a device or
// object path (\\?\..., \\.\pipe\..., GLOBALROOT), a drive-relative (C:x),
// rooted (\x) or relative path is refused: opening a folder on another host
// connects to it with the user's credentials. A folder the user chose on the
// Pictures page is not judged by this.
bool isLocalDefaultFolder(std::string_view folder);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(const std::string& text);

// Replaces each %NAME% whose variable lookup finds by its value; a name the
// lookup does not know, an empty name ("%%") and a lone % stay as written. A
// text in the long-path form ("\\?\...") is a literal path and stays whole.
// lookup gets the name without the percent signs.
using EnvironmentLookup = std::function<bool(const std::string& name, std::string& value)>;
std::string expandEnvironment(const std::string& text, const EnvironmentLookup& lookup);
