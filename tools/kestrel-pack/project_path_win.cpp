// Links in the Windows build: the C++ library of MinGW-w64 reports no symbolic
// link or junction (is_symlink is always false, canonical does not follow
// them), so the link policy of project_path.h reads the file attributes and
// reparse tags itself and resolves paths through an open handle.
#ifdef _WIN32

#include "tools/kestrel-pack/project_path.h"

#include <windows.h>

#include <cwctype>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// GetFinalPathNameByHandleW came with Windows Vista; the tool is built for
// Windows XP as well, where it is looked up at run time.
using FinalPathFunction = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

FinalPathFunction finalPathFunction() {
    static const FinalPathFunction function = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "GetFinalPathNameByHandleW") : nullptr;
        return reinterpret_cast<FinalPathFunction>(reinterpret_cast<void*>(found));
    }();
    return function;
}

// The final path of what path leads to, all links resolved; empty when it
// cannot be opened (a link to nothing, a file that does not exist) or the
// system cannot tell (then a link counts as leading nowhere).
fs::path finalPath(const fs::path& path) {
    const FinalPathFunction getFinalPath = finalPathFunction();
    if (getFinalPath == nullptr)
        return {};
    // No access asked: the attributes and name only, also of a folder.
    HANDLE file =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
    constexpr DWORD kDosName = 0;
    std::vector<wchar_t> name(MAX_PATH + 1);
    DWORD length = getFinalPath(file, name.data(), static_cast<DWORD>(name.size()), kDosName);
    if (length >= name.size() && length < 32768) {
        name.resize(length + 1);
        length = getFinalPath(file, name.data(), static_cast<DWORD>(name.size()), kDosName);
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

// Two final paths name the same entry (their case may differ).
bool sameEntry(const fs::path& a, const fs::path& b) {
    std::wstring x = a.lexically_normal().wstring(), y = b.lexically_normal().wstring();
    for (std::wstring* text : {&x, &y}) {
        while (text->size() > 3 && (text->back() == L'\\' || text->back() == L'/'))
            text->pop_back();
        for (wchar_t& c : *text)
            c = c == L'/' ? L'\\' : static_cast<wchar_t>(towlower(c));
    }
    return x == y;
}

} // namespace

bool isLinkEntry(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A symbolic link, a junction, and every other tag that stands for
        // another name are links.
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path.c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            if (data.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
                data.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT ||
                IsReparseTagNameSurrogate(data.dwReserved0))
                return true;
        }
    }
    // Any other entry is a link when, opened, it is known by another name
    // than its folder's and its own. That tells the reparse points that keep
    // the file's own data where it is (deduplicated or cloud files) from
    // links, and finds the links that a system shows with no tag, or as plain
    // files and folders: Wine shows the Unix symbolic links of its drives so
    // (a link to a folder as a reparse point without a tag, a link to a file
    // as a plain file).
    const fs::path own = finalPath(path);
    const fs::path folder =
        finalPath(path.parent_path().empty() ? fs::path(L".") : path.parent_path());
    if (own.empty() || folder.empty())
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; // leads nowhere
    return !sameEntry(own, folder / path.filename());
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
