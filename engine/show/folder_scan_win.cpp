#include "engine/show/folder_scan_win.h"

namespace {

const wchar_t* wide(const std::u16string& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

} // namespace

std::u16string wideFromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                        static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

std::string utf8FromWide(const std::u16string& text) {
    if (text.empty())
        return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide(text), static_cast<int>(text.size()),
                                        nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide(text), static_cast<int>(text.size()), out.data(), n,
                          nullptr, nullptr);
    return out;
}

std::u16string expandFolder(const std::string& utf8Folder) {
    const std::string expanded =
        expandEnvironment(utf8Folder, [](const std::string& name, std::string& value) {
            const std::u16string wideName = wideFromUtf8(name);
            if (wideName.empty())
                return false;
            const DWORD n = ::GetEnvironmentVariableW(wide(wideName), nullptr, 0);
            if (n == 0)
                return false;
            std::u16string text(n, u'\0');
            const DWORD got = ::GetEnvironmentVariableW(wide(wideName),
                                                        reinterpret_cast<wchar_t*>(text.data()), n);
            if (got == 0 || got >= n)
                return false;
            text.resize(got);
            value = utf8FromWide(text);
            return true;
        });
    return wideFromUtf8(expanded);
}

bool Win32FolderLister::list(const std::u16string& folder,
                             const std::function<bool(const FolderEntry&)>& entry) {
    std::u16string pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\')
        pattern.push_back(u'\\');
    pattern.push_back(u'*');
    pattern = longPathForm(pattern);
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileExW(wide(pattern), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FolderEntry e;
    do {
        const DWORD a = data.dwFileAttributes;
        e.name.assign(reinterpret_cast<const char16_t*>(data.cFileName));
        e.isFolder = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
        e.hidden = (a & FILE_ATTRIBUTE_HIDDEN) != 0;
        e.system = (a & FILE_ATTRIBUTE_SYSTEM) != 0;
        e.reparsePoint = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!entry(e))
            break;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

namespace {

// Attributes a picture file may not have: a link of any kind, and a file whose
// data is elsewhere (a cloud placeholder, a file moved to slower storage),
// which reading would fetch.
#ifndef FILE_ATTRIBUTE_RECALL_ON_OPEN
#define FILE_ATTRIBUTE_RECALL_ON_OPEN 0x00040000
#endif
#ifndef FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS
#define FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS 0x00400000
#endif
constexpr DWORD kRefusedAttributes = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                                     FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_RECALL_ON_OPEN |
                                     FILE_ATTRIBUTE_RECALL_ON_DATA_ACCESS;

// Bytes asked for at a time: the stop is looked at between pieces as well as
// during each.
constexpr DWORD kReadPiece = 1u << 20;

bool stopped(HANDLE stop) {
    return stop != nullptr && ::WaitForSingleObject(stop, 0) != WAIT_TIMEOUT;
}

// Reads size bytes at offset into to; false when the read fails, comes short
// or the stop comes first (the read is then cancelled and its end awaited, so
// the buffer is free again on return).
bool readPiece(HANDLE file, HANDLE done, HANDLE stop, uint64_t offset, uint8_t* to, DWORD size) {
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    overlapped.hEvent = done;
    DWORD got = 0;
    if (!::ReadFile(file, to, size, nullptr, &overlapped)) {
        if (::GetLastError() != ERROR_IO_PENDING)
            return false;
        const HANDLE handles[2] = {done, stop};
        const DWORD result =
            ::WaitForMultipleObjects(stop != nullptr ? 2 : 1, handles, FALSE, INFINITE);
        if (result != WAIT_OBJECT_0) {
            ::CancelIo(file);
            ::GetOverlappedResult(file, &overlapped, &got, TRUE);
            return false;
        }
    }
    return ::GetOverlappedResult(file, &overlapped, &got, TRUE) != 0 && got == size;
}

} // namespace

bool readFileWide(const std::u16string& path, std::vector<uint8_t>& data, uint64_t limit,
                  HANDLE stop) {
    data.clear();
    if (stopped(stop))
        return false;
    const std::u16string full = longPathForm(path);
    // Identification only, should the name lead to a pipe server; a link is
    // opened as itself, so that it is seen and refused below.
    const HANDLE file = ::CreateFileW(
        wide(full), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OVERLAPPED | FILE_FLAG_OPEN_REPARSE_POINT |
            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
        nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const uint64_t size =
        ::GetFileInformationByHandle(file, &info) != 0
            ? (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow
            : 0;
    bool ok = size > 0 && size <= limit && (info.dwFileAttributes & kRefusedAttributes) == 0 &&
              ::GetFileType(file) == FILE_TYPE_DISK && static_cast<size_t>(size) == size;
    const HANDLE done = ok ? ::CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr;
    ok = ok && done != nullptr;
    if (ok) {
        try {
            data.resize(static_cast<size_t>(size));
        } catch (...) {
            ok = false;
        }
    }
    for (uint64_t offset = 0; ok && offset < size; offset += kReadPiece) {
        const auto piece = static_cast<DWORD>(std::min<uint64_t>(size - offset, kReadPiece));
        ok = !stopped(stop) && readPiece(file, done, stop, offset, data.data() + offset, piece);
    }
    if (done != nullptr)
        ::CloseHandle(done);
    ::CloseHandle(file);
    if (!ok)
        std::vector<uint8_t>().swap(data);
    return ok;
}

FolderScanThread::FolderScanThread() : shared_(std::make_shared<Shared>()) {}

FolderScanThread::~FolderScanThread() {
    stop(0);
}

DWORD WINAPI FolderScanThread::threadMain(void* parameter) {
    // The thread owns its share of the state: it may outlive the show.
    std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(parameter));
    Shared& shared = **held;
    Win32FolderLister lister;
    scanFolders(lister, shared.roots, shared.options, shared.found, shared.stop);
    return 0;
}

bool FolderScanThread::start(const std::vector<std::u16string>& roots,
                             const FolderScanOptions& options) {
    shared_->roots = roots;
    shared_->options = options;
    auto* parameter = new (std::nothrow) std::shared_ptr<Shared>(shared_);
    if (parameter != nullptr)
        thread_ = ::CreateThread(nullptr, 0, threadMain, parameter, 0, nullptr);
    if (thread_ == nullptr) {
        delete parameter;
        shared_->found.finish();
        return false;
    }
    // The walk waits on the disk, not the processor: it yields to the show.
    ::SetThreadPriority(thread_, THREAD_PRIORITY_BELOW_NORMAL);
    return true;
}

void FolderScanThread::stop(uint32_t waitMs) {
    shared_->stop = true;
    if (thread_ == nullptr)
        return;
    ::WaitForSingleObject(thread_, waitMs);
    ::CloseHandle(thread_);
    thread_ = nullptr;
}
