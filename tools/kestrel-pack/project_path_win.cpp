// Links in the Windows build: the C++ library of MinGW-w64 reports no symbolic
// link or junction (is_symlink is always false, canonical does not follow
// them), so the link policy of project_path.h reads the file attributes and
// reparse tags itself and resolves paths through an open handle.
#ifdef _WIN32

#include "tools/kestrel-pack/project_path.h"

#include <windows.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The final path of what path leads to, all links resolved; empty when it
// cannot be opened (a link to nothing, a file that does not exist).
fs::path finalPath(const fs::path& path) {
    // No access asked: the attributes and name only, also of a folder.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<wchar_t> name(MAX_PATH + 1);
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= name.size() && length < 32768) {
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    if (length == 0 || length >= name.size())
        return {};
    std::wstring text(name.data(), length);
    // "\\?\C:\x" is "C:\x"; "\\?\UNC\host\share" is "\\host\share".
    if (text.rfind(L"\\\\?\\UNC\\", 0) == 0)
        text = L"\\\\" + text.substr(8);
    else if (text.rfind(L"\\\\?\\", 0) == 0)
        text = text.substr(4);
    return fs::path(text);
}

} // namespace

bool isLinkEntry(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return true; // a reparse point of no readable kind: treated as a link
    FindClose(find);
    // A symbolic link, a junction, and every other tag that stands for
    // another name; reparse points that keep the file's own data where it
    // is (deduplicated or cloud files) are files.
    return data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
           data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT ||
           IsReparseTagNameSurrogate(data.dwReserved0);
}

fs::path resolvedPath(const fs::path& path, std::error_code& ec) {
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    // The longest part that exists is resolved through a handle; the rest is
    // taken by name, as weakly_canonical does.
    fs::path head = absolute;
    fs::path tail;
    while (true) {
        const fs::path resolved = finalPath(head);
        if (!resolved.empty())
            return (tail.empty() ? resolved : resolved / tail).lexically_normal();
        if (!head.has_relative_path())
            return fs::weakly_canonical(absolute, ec);
        tail = tail.empty() ? head.filename() : head.filename() / tail;
        head = head.parent_path();
    }
}

#endif
