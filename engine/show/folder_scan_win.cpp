#include "engine/show/folder_scan_win.h"

#include "framework/com_ref.h"
#include "framework/wide_text.h"

#include <wincodec.h>

#include <algorithm>
#include <new>

std::u16string expandFolder(const std::string& utf8Folder) {
    const std::string expanded =
        expandEnvironment(utf8Folder, [](const std::string& name, std::string& value) {
            const std::u16string wideName = wideFromUtf8(name);
            if (wideName.empty())
                return false;
            const DWORD n = ::GetEnvironmentVariableW(wideChars(wideName), nullptr, 0);
            if (n == 0)
                return false;
            std::u16string text(n, u'\0');
            const DWORD got = ::GetEnvironmentVariableW(wideChars(wideName),
                                                        reinterpret_cast<wchar_t*>(text.data()), n);
            if (got == 0 || got >= n)
                return false;
            text.resize(got);
            value = utf8FromWide(text);
            return true;
        });
    return wideFromUtf8(expanded);
}

Win32FolderLister::Win32FolderLister(FindFirst find)
    : find_(find != nullptr ? find : &::FindFirstFileExW) {}

bool Win32FolderLister::list(const std::u16string& folder,
                             const std::function<bool(const FolderEntry&)>& entry) {
    std::u16string pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\')
        pattern.push_back(u'\\');
    pattern.push_back(u'*');
    pattern = longPathForm(pattern);
    WIN32_FIND_DATAW data{};
    HANDLE find = INVALID_HANDLE_VALUE;
    if (!standardInfo_) {
        find = find_(wideChars(pattern), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
        // Before Windows 7 the short form is refused as a parameter.
        if (find == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_INVALID_PARAMETER)
            standardInfo_ = true;
    }
    if (standardInfo_)
        find =
            find_(wideChars(pattern), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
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
        e.remote = (a & kRemoteDataAttributes) != 0;
        if (!entry(e))
            break;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return true;
}

bool systemCodecExtensions(std::vector<std::u16string>& out) {
    out.clear();
    bool asked = false;
    const ComScope com;
    ComRef<IWICImagingFactory> factory;
    ComRef<IEnumUnknown> decoders;
    if (SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_PPV_ARGS(factory.out()))) &&
        SUCCEEDED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault,
                                                     decoders.out()))) {
        asked = true;
        while (true) {
            ComRef<IUnknown> component;
            ULONG got = 0;
            if (decoders->Next(1, component.out(), &got) != S_OK || got != 1)
                break;
            ComRef<IWICBitmapCodecInfo> info;
            UINT length = 0;
            if (SUCCEEDED(component->QueryInterface(IID_PPV_ARGS(info.out()))) &&
                SUCCEEDED(info->GetFileExtensions(0, nullptr, &length)) && length > 0 &&
                length < 4096) {
                std::u16string list(length, u'\0');
                if (SUCCEEDED(info->GetFileExtensions(
                        length, reinterpret_cast<wchar_t*>(list.data()), &length))) {
                    // ".tiff,.tif" and the like (some systems part them with ';').
                    list.resize(std::min<size_t>(list.size(), length));
                    size_t at = 0;
                    while (at < list.size()) {
                        const size_t end = std::min(list.find_first_of(u",; ", at), list.size());
                        std::u16string ext = list.substr(at, end - at);
                        while (!ext.empty() && ext.back() == u'\0')
                            ext.pop_back();
                        ext = fileExtension(u"x" + ext);
                        if (!ext.empty() && std::find(out.begin(), out.end(), ext) == out.end())
                            out.push_back(ext);
                        at = end + 1;
                    }
                }
            }
        }
    }
    return asked;
}

std::u16string fullRootPath(const std::u16string& root) {
    if (root.empty())
        return {};
    std::u16string full;
    if (!root.starts_with(u"\\\\?\\")) {
        const DWORD n = ::GetFullPathNameW(wideChars(root), 0, nullptr, nullptr);
        if (n > 0 && n < 32768) {
            full.assign(n, u'\0');
            const DWORD got = ::GetFullPathNameW(wideChars(root), n,
                                                 reinterpret_cast<wchar_t*>(full.data()), nullptr);
            full.resize(got > 0 && got < n ? got : 0);
        }
    }
    if (full.empty())
        full = root;
    // "C:\\" keeps its separator; "C:\\Photos\\" does not.
    while (full.size() > 1 && full.back() == u'\\' && !(full.size() == 3 && full[1] == u':'))
        full.pop_back();
    return full;
}

FolderReadTally& folderReadTally() {
    static FolderReadTally tally;
    return tally;
}

bool readFileHeadWide(const std::u16string& path, uint8_t* head, size_t size, size_t& got) {
    got = 0;
    const std::u16string full = longPathForm(path);
    // The user's rights only for what it names (no impersonation by a pipe's
    // server), and never the target of a link.
    const HANDLE file = ::CreateFileW(
        wideChars(full), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    folderReadTally().opened.fetch_add(1, std::memory_order_relaxed);
    BY_HANDLE_FILE_INFORMATION information{};
    bool ok =
        ::GetFileInformationByHandle(file, &information) != 0 &&
        (information.dwFileAttributes &
         (kRemoteDataAttributes | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
    DWORD read = 0;
    if (ok && size > 0)
        ok = ::ReadFile(file, head, static_cast<DWORD>(std::min<size_t>(size, 1u << 16)), &read,
                        nullptr) != 0;
    ::CloseHandle(file);
    got = read;
    folderReadTally().bytes.fetch_add(read, std::memory_order_relaxed);
    return ok;
}

namespace {

// Attributes a picture file may not have: a link of any kind, a folder, and a
// file whose data is elsewhere, which reading would fetch.
constexpr DWORD kRefusedAttributes =
    FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | kRemoteDataAttributes;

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
        wideChars(full), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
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
    try {
        // Asked once a show: files of the system's kinds without a codec here
        // (camera RAW, HEIF without their packs) are left out of the walk.
        shared.options.systemCodecsKnown = systemCodecExtensions(shared.options.systemExtensions);
        for (std::u16string& root : shared.roots)
            root = fullRootPath(root);
        Win32FolderLister lister;
        scanFolders(lister, shared.roots, shared.options, shared.found, shared.stop);
    } catch (const std::bad_alloc&) {
        // Out of memory before the walk began: the show has what it has.
    }
    shared.found.finish();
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
