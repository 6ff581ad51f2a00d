/*
 * Test helpers that start other programs and watch their windows, files, pixels and registry
 * values from a Windows test program. Process holds the process handle from start until its
 * destructor, which ends the program if it has not exited. waitExitPumping differs from waitExit
 * by dispatching this thread's messages while it waits. The window lookups enumerate top-level
 * windows by process id and poll every 50 ms until a match or the timeout. PreviewParent,
 * pumpPending and pumpUntil give this thread a window whose children get their messages
 * dispatched.
 */
#include "tests/win/harness/win_harness.h"

#include "imaging/image.h"

#include <psapi.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

namespace harness {

// Each pass cuts the last path part: "C:\b\tests\win\t.exe" becomes "C:\b\tests\win", then
// "C:\b\tests", then "C:\b", and "C:\b\bin\" is returned; a path with fewer separators stops
// cutting early.
std::string binDir() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    // Test programs sit in <build>\tests\win; the programs in <build>\bin.
    for (int up = 0; up < 3; ++up) {
        size_t slash = s.find_last_of("\\/");
        if (slash == std::string::npos)
            break;
        s.erase(slash);
    }
    return s + "\\bin\\";
}

// Only the first path is checked for existence; the second is returned unchecked.
std::string packTool() {
    std::string beside = binDir() + "kestrel-pack.exe";
    if (::GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
        return beside;
    return binDir() + "..\\tools\\kestrel-pack\\kestrel-pack.exe";
}

// The name joins the temp folder, the process id and a counter shared by every TempDir of this
// process, so two tests in one process, or two test processes, get different folders; when
// CreateDirectoryA fails, for example on a folder left by an earlier run with the same id, the
// next counter value is tried.
TempDir::TempDir() {
    char base[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    for (;;) {
        char name[MAX_PATH];
        std::snprintf(name, sizeof name, "%skestrel-test-%lu-%d\\", base, ::GetCurrentProcessId(),
                      ++counter);
        if (::CreateDirectoryA(name, nullptr)) {
            path_ = name;
            return;
        }
    }
}

namespace {
// The dir must end in a backslash, since "*" and the entry names are appended directly. Subfolders
// are emptied first and files have their attributes reset so read-only ones can be deleted,
// leaving the folder empty for RemoveDirectoryA; failures are ignored.
void removeTree(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = ::FindFirstFileA((dir + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string full = dir + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                removeTree(full + "\\");
            } else {
                ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileA(full.c_str());
            }
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryA(dir.c_str());
}
} // namespace

TempDir::~TempDir() {
    removeTree(path_);
}

bool copyFile(const std::string& from, const std::string& to) {
    // FALSE lets the copy overwrite an existing target.
    return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose can still flush buffered bytes, so its failure counts as a failed write too.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> data;
    // FILE_SHARE_WRITE lets the file be opened while another process holds it open for writing.
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return data;
    const DWORD size = ::GetFileSize(f, nullptr);
    if (size != INVALID_FILE_SIZE)
        data.resize(size);
    DWORD got = 0;
    // An empty file or a failed size query gives an empty result without calling ReadFile; if
    // fewer bytes arrive than the size promised, the vector shrinks to the bytes read.
    if (data.empty() || !::ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &got, nullptr))
        got = 0;
    data.resize(got);
    ::CloseHandle(f);
    return data;
}

Process::~Process() {
    DWORD code;
    // A zero timeout only polls; a program still running is terminated before the handle is
    // closed.
    if (handle_ && !waitExit(0, code))
        terminate();
    if (handle_)
        ::CloseHandle(handle_);
}

bool Process::start(const std::string& program, const std::string& args,
                    const std::string& workDir) {
    // The program is quoted so a path with spaces stays one argument: program
    // "C:\b\bin\tiller.exe" with args "/s" gives "\"C:\b\bin\tiller.exe\" /s". cmd.data() is
    // passed as a writable buffer, as CreateProcessA requires.
    std::string cmd = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          workDir.empty() ? nullptr : workDir.c_str(), &si, &pi))
        return false;
    ::CloseHandle(pi.hThread);
    handle_ = pi.hProcess;
    pid_ = pi.dwProcessId;
    return true;
}

bool Process::waitExit(DWORD timeoutMs, DWORD& exitCode) {
    // False when nothing was started, when the wait times out or when it fails.
    if (!handle_ || ::WaitForSingleObject(handle_, timeoutMs) != WAIT_OBJECT_0)
        return false;
    ::GetExitCodeProcess(handle_, &exitCode);
    return true;
}

bool Process::waitExitPumping(DWORD timeoutMs, DWORD& exitCode) {
    if (!handle_)
        return false;
    const DWORD start = ::GetTickCount();
    for (;;) {
        // Unsigned subtraction keeps the elapsed time right even when GetTickCount wraps.
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return waitExit(0, exitCode);
        // Returns WAIT_OBJECT_0 when the process ends; on queued input or a timeout the messages
        // are dispatched and the loop goes round, where a spent timeout ends it. With timeoutMs
        // 1000 and a message at 400 ms, the next wait gets 600.
        DWORD r = ::MsgWaitForMultipleObjects(1, &handle_, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            return waitExit(0, exitCode);
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void Process::terminate() {
    if (handle_) {
        ::TerminateProcess(handle_, 99);
        ::WaitForSingleObject(handle_, 5000);
    }
}

namespace {
// Carries the wanted process id in and the matching windows out through the LPARAM of EnumWindows.
struct EnumState {
    DWORD pid;
    std::vector<HWND> found;
};
BOOL CALLBACK collect(HWND hwnd, LPARAM lp) {
    auto* st = reinterpret_cast<EnumState*>(lp);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid == st->pid)
        st->found.push_back(hwnd);
    // TRUE keeps the enumeration going over all top-level windows.
    return TRUE;
}
} // namespace

std::vector<HWND> topLevelWindows(DWORD pid) {
    EnumState st{pid, {}};
    ::EnumWindows(collect, reinterpret_cast<LPARAM>(&st));
    return st.found;
}

std::string windowText(HWND hwnd) {
    // A zeroed buffer gives an empty string when the call fails; longer texts are cut to 4095
    // characters.
    char buf[4096] = {};
    ::GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

std::string className(HWND hwnd) {
    char buf[256] = {};
    ::GetClassNameA(hwnd, buf, sizeof buf);
    return buf;
}

HWND waitForWindow(DWORD pid, const char* cls, const char* title, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        // The windows are checked before the clock, so a timeout of 0 still looks once. A null cls
        // or title matches any window.
        for (HWND h : topLevelWindows(pid)) {
            if ((!cls || className(h) == cls) && (!title || windowText(h) == title))
                return h;
        }
        if (::GetTickCount() - start >= timeoutMs)
            return nullptr;
        ::Sleep(50);
    }
}

std::string messageBoxText(HWND box) {
    HWND text = ::GetDlgItem(box, 0xFFFF);
    return text ? windowText(text) : std::string();
}

HWND waitForMessageBox(DWORD pid, DWORD timeoutMs) {
    DWORD start = ::GetTickCount();
    for (;;) {
        for (HWND h : topLevelWindows(pid)) {
            // "#32770" is the system dialog class; requiring visibility and a non-empty text skips
            // a box still being built.
            if (className(h) == "#32770" && ::IsWindowVisible(h) && !messageBoxText(h).empty())
                return h;
        }
        if (::GetTickCount() - start >= timeoutMs)
            return nullptr;
        ::Sleep(50);
    }
}

std::vector<uint32_t> captureScreen(const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // The negative height makes rows run top-down, so pixel (x, y) sits at y * w + x.
    bi.bmiHeader.biHeight = -h; // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(mem, dib);
    ::BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const auto* src = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = src[i] & 0x00FFFFFFu;
    ::SelectObject(mem, old);
    ::DeleteObject(dib);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
    return pixels;
}

bool saveScreenBmp(const RECT& r, const std::string& path) {
    int w = r.right - r.left, h = r.bottom - r.top;
    std::vector<uint32_t> px = captureScreen(r);
    // Rows are padded to a multiple of 4 bytes: w = 5 gives 15 bytes, and (15 + 3) & ~3 = 16.
    int stride = (w * 3 + 3) & ~3;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = static_cast<DWORD>(stride) * h;
    // The signature the BMP format requires in its first two bytes.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::vector<uint8_t> out(fh.bfSize);
    std::memcpy(out.data(), &fh, sizeof fh);
    std::memcpy(out.data() + sizeof fh, &ih, sizeof ih);
    for (int y = 0; y < h; ++y) {
        // A positive biHeight stores rows bottom-up, so screen row y goes to file row h - 1 - y.
        uint8_t* row = out.data() + fh.bfOffBits + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[static_cast<size_t>(y) * w + x];
            row[x * 3] = p & 0xFF;
            row[x * 3 + 1] = (p >> 8) & 0xFF;
            row[x * 3 + 2] = (p >> 16) & 0xFF;
        }
    }
    return writeFile(path, out);
}

namespace {
bool readRegValue(const std::string& key, const std::string& value, DWORD wantType,
                  std::vector<uint8_t>& out) {
    HKEY k;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    // The first query, without a buffer, gives the type and size; the value is read only when its
    // type matches.
    DWORD type = 0, size = 0;
    bool ok =
        ::RegQueryValueExA(k, value.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == wantType;
    if (ok) {
        out.resize(size);
        ok = ::RegQueryValueExA(k, value.c_str(), nullptr, &type, out.data(), &size) ==
             ERROR_SUCCESS;
        // Shrinks to the size the second read reports.
        out.resize(size);
    }
    ::RegCloseKey(k);
    return ok;
}
} // namespace

bool readRegDword(const std::string& key, const std::string& value, DWORD& out) {
    std::vector<uint8_t> data;
    // A REG_DWORD value of any size other than 4 bytes counts as missing.
    if (!readRegValue(key, value, REG_DWORD, data) || data.size() != sizeof out)
        return false;
    std::memcpy(&out, data.data(), sizeof out);
    return true;
}

bool readRegBinary(const std::string& key, const std::string& value, std::vector<uint8_t>& out) {
    return readRegValue(key, value, REG_BINARY, out);
}

void deleteRegTree(const std::string& key) {
    ::SHDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
}

std::string systemMessage(DWORD error) {
    char* text = nullptr;
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                               reinterpret_cast<char*>(&text), 0, nullptr);
    // An unknown code gives an empty string.
    std::string s = n && text ? text : "";
    if (text)
        ::LocalFree(text);
    return s;
}

PreviewParent::PreviewParent() {
    static constexpr const char* kClass = "KestrelPreviewParent";
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClass;
    ::RegisterClassA(&wc); // fails harmlessly when registered already
    RECT r{0, 0, kWidth, kHeight};
    ::AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps this window from painting over a preview child. A failed creation
    // leaves hwnd_ null.
    hwnd_ = ::CreateWindowExA(0, kClass, "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 60,
                              40, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
}

void PreviewParent::close() {
    if (hwnd_ != nullptr)
        ::DestroyWindow(hwnd_);
    // Clearing the handle keeps the destructor from destroying a window that close already
    // destroyed.
    hwnd_ = nullptr;
}

std::string PreviewParent::handleText() const {
    // The handle's numeric value in decimal.
    return std::to_string(reinterpret_cast<intptr_t>(hwnd_));
}

RECT PreviewParent::clientOnScreen() const {
    RECT r{};
    ::GetClientRect(hwnd_, &r);
    ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void pumpPending() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// done() is checked before the first wait, so a condition that already holds returns at once; each
// round waits up to 5 ms for input and then dispatches it.
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        pumpPending();
    }
    return true;
}

bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::Sleep(20);
    }
    return true;
}

// The counter's absolute value in milliseconds; only differences between calls mean anything.
double nowMs() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return 1000.0 * static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Sizes are shown in units of 1 << 20 bytes; on failure the error is read right after the failed
// call.
std::string peakMemoryText(HANDLE process) {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    char text[128];
    if (::GetProcessMemoryInfo(process, &memory, sizeof memory))
        std::snprintf(text, sizeof text, "peak working set: %.1f MB, peak pagefile usage: %.1f MB",
                      static_cast<double>(memory.PeakWorkingSetSize) / (1 << 20),
                      static_cast<double>(memory.PeakPagefileUsage) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "peak memory: not available (error %lu)",
                      ::GetLastError());
    return text;
}

double processCpuMs() {
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    // FILETIME counts 100-ns units, so 25,000,000 units divided by 10000 give 2500 ms.
    auto ms = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               10000.0;
    };
    return ms(kernel) + ms(user);
}

std::vector<uint8_t> solidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    Image picture;
    if (!picture.create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24))
        return {};
    for (uint32_t y = 0; y < picture.height(); ++y) {
        uint8_t* row = picture.bits() + static_cast<size_t>(y) * picture.stride();
        for (uint32_t x = 0; x < picture.width(); ++x) {
            // The bytes of each pixel go in blue, green, red order; rows step by the image's
            // stride, not by 3 * width.
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return picture.encodeBmp();
}

std::string clipboardText() {
    std::string text;
    // When another window holds the clipboard open, the text comes back empty.
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(::GlobalLock(h))) {
            // Copies up to the first zero byte.
            text = p;
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    return text;
}

} // namespace harness
