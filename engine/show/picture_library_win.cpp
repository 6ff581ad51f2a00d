/*
 * Finds, reads and writes a screen saver's picture library file under the user's local application
 * data folder. The path is built from the settings location's publisher and title, each made fit
 * for a file name. A read always empties the library first, so it holds data only after a Loaded
 * result. A write makes any missing folders, fills a sibling ".new" file, flushes it, and then
 * renames it over the old file in one step.
 */
#include "engine/show/picture_library_win.h"

#include "engine/show/folder_scan_win.h"
#include "framework/wide_text.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// A library at the walk's cap takes about 100 MB; a larger file is not ours.
constexpr uint64_t kLargestLibraryFile = 512ull << 20;

// Makes folder and the folders above it.
bool makeFolders(const std::u16string& folder) {
    if (folder.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wideChars(folder));
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const size_t cut = folder.find_last_of(u'\\');
    if (cut != std::u16string::npos && cut > 0 && folder[cut - 1] != u':' &&
        !makeFolders(folder.substr(0, cut)))
        return false;
    return ::CreateDirectoryW(wideChars(folder), nullptr) != 0 ||
           ::GetLastError() == ERROR_ALREADY_EXISTS;
}

bool writeWhole(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS truncates any leftover file from an earlier failed write, and share mode 0
    // keeps others out while it is written.
    HANDLE file = ::CreateFileW(wideChars(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (size_t at = 0; ok && at < bytes.size();) {
        // Writes in pieces of at most 16 MB, so each length fits a DWORD. A 40 MB buffer goes out
        // as 16, 16 and 8 MB, and the loop stops at the first failed or short write.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 24));
        DWORD written = 0;
        ok =
            ::WriteFile(file, bytes.data() + at, piece, &written, nullptr) != 0 && written == piece;
        at += written;
    }
    // The rename must not land before the data.
    ok = ok && ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    return ok;
}

} // namespace

// For example, "A<b>. " becomes "A_b_": the two forbidden characters turn to '_', then the
// trailing blank and dot are cut. Control characters below 0x20 are replaced too.
std::u16string fileNamePart(std::u16string text) {
    for (char16_t& c : text)
        if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos)
            c = u'_';
    while (!text.empty() && (text.back() == u'.' || text.back() == u' '))
        text.pop_back();
    return text;
}

std::u16string pictureLibraryPath(const RegistryLocation& location) {
    if (!location.usable)
        return {};
    const std::u16string publisher = fileNamePart(wideFromWindows1252(location.publisher));
    const std::u16string title = fileNamePart(wideFromWindows1252(location.title));
    if (publisher.empty() || title.empty())
        return {};
    // The empty-string check also makes the path.back() call below safe. The cast to char16_t
    // relies on wchar_t being 16 bits on Windows.
    wchar_t local[MAX_PATH] = {};
    if (FAILED(
            ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)) ||
        local[0] == L'\0')
        return {};
    std::u16string path(reinterpret_cast<const char16_t*>(local));
    if (path.back() != u'\\')
        path.push_back(u'\\');
    return path + publisher + u"\\" + title + u"\\" + kPictureLibraryFile;
}

LibraryLoad readPictureLibrary(const std::u16string& path, PictureLibrary& library) {
    // Cleared before the read, so every failure leaves an empty library. A file that cannot be
    // read, including one past the size cap handed to the reader, counts as Foreign.
    library.clear();
    std::vector<uint8_t> bytes;
    if (path.empty() || !readFileWide(path, bytes, kLargestLibraryFile, nullptr))
        return LibraryLoad::Foreign;
    return library.load(bytes.data(), bytes.size());
}

bool writePictureLibrary(const std::u16string& path, const PictureLibrary& library) {
    // The text before the last backslash is the folder to create. A path with no backslash has no
    // folder and fails.
    const size_t cut = path.find_last_of(u'\\');
    if (path.empty() || cut == std::u16string::npos || !makeFolders(path.substr(0, cut)))
        return false;
    std::vector<uint8_t> bytes;
    if (!library.save(bytes))
        return false;
    const std::u16string fresh = path + u".new";
    // When either the write or the rename fails, the partial ".new" file is removed and the file
    // at path is left as it was.
    if (!writeWhole(fresh, bytes) ||
        ::MoveFileExW(wideChars(fresh), wideChars(path),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        ::DeleteFileW(wideChars(fresh));
        return false;
    }
    return true;
}
