#pragma once
// Helpers for Windows test programs that drive our programs under Wine:
// start a program, wait for one of its windows, read texts, pixels and the
// registry, and end only what the test started.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// Folder of the built programs (kestrel.scr, tiller.exe), with a trailing '\'.
std::string binDir();
// kestrel-pack.exe: beside the engine, or where the tool's own folder of the
// build tree puts it.
std::string packTool();
// A fresh empty folder for one test; removed by the TempDir destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; } // with a trailing '\'
private:
    std::string path_;
};
bool copyFile(const std::string& from, const std::string& to);
bool writeFile(const std::string& path, const std::vector<uint8_t>& data);
// A file's bytes, also while another process writes it; empty when it cannot
// be read.
std::vector<uint8_t> readFile(const std::string& path);

// A program started by the test; the destructor ends it if it still runs.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts "program" args (program is quoted); false when it cannot start.
    bool start(const std::string& program, const std::string& args,
               const std::string& workDir = std::string());
    // Waits up to timeoutMs for the end; true with its exit code when it ended.
    bool waitExit(DWORD timeoutMs, DWORD& exitCode);
    // The same, dispatching this thread's messages meanwhile: needed when the
    // program has windows inside ours and may send them messages as it ends.
    bool waitExitPumping(DWORD timeoutMs, DWORD& exitCode);
    void terminate();
    DWORD id() const { return pid_; }
    HANDLE handle() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
    DWORD pid_ = 0;
};

// A visible or hidden top-level window of the process whose class and title
// match (null pattern: any); polls until timeoutMs. Null when none appeared.
HWND waitForWindow(DWORD pid, const char* className, const char* title, DWORD timeoutMs);
// All top-level windows of a process.
std::vector<HWND> topLevelWindows(DWORD pid);
std::string windowText(HWND hwnd);
std::string className(HWND hwnd);
// The message text of a standard message box (its static control 0xFFFF).
std::string messageBoxText(HWND box);
// A message box of the process, once it is visible with its text in place.
HWND waitForMessageBox(DWORD pid, DWORD timeoutMs);

// Pixels of a screen rectangle as 0x00RRGGBB values, row by row from the top.
std::vector<uint32_t> captureScreen(const RECT& rect);
// Saves a screen rectangle as a 24-bit .bmp (for looking at a failure).
bool saveScreenBmp(const RECT& rect, const std::string& path);

// Registry reads under HKEY_CURRENT_USER; false when the value is missing.
bool readRegDword(const std::string& key, const std::string& value, DWORD& out);
bool readRegBinary(const std::string& key, const std::string& value, std::vector<uint8_t>& out);
void deleteRegTree(const std::string& key);

// Dispatches this thread's queued messages (paints included). WM_QUIT, which
// a destroyed main window posts, is dropped: test programs have no loop to end.
void pumpPending();
// Dispatches messages until done() or the timeout; returns done().
bool pumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);
// Polls done() every 20 ms, dispatching nothing (the windows watched belong to
// another thread or process), until it holds or the timeout; returns done().
bool waitUntil(const std::function<bool()>& done, DWORD timeoutMs = 30000);
// Milliseconds of the performance counter, and the processor time (kernel and
// user) this process has used, for the benchmark programs.
double nowMs();
double processCpuMs();
// A process's peak memory as the benchmarks print it: "peak working set: N
// MB, peak pagefile usage: N MB", or why it is not available. Read it before
// the process ends.
std::string peakMemoryText(HANDLE process);
// A small 24-bit .bmp file of one colour.
std::vector<uint8_t> solidBmp(int width, int height, uint8_t r, uint8_t g, uint8_t b);
// The clipboard's text (CF_TEXT), empty when there is none.
std::string clipboardText();

// The system's message text for an error code, as FormatMessage gives it.
std::string systemMessage(DWORD error);

// A top-level window of this process with a 320 x 240 client area, standing
// in for the Display Properties dialog whose child a preview runs in.
class PreviewParent {
public:
    PreviewParent();
    ~PreviewParent() { close(); }
    PreviewParent(const PreviewParent&) = delete;
    PreviewParent& operator=(const PreviewParent&) = delete;
    // Destroys the window (and with it a preview running inside).
    void close();
    HWND hwnd() const { return hwnd_; }
    // The handle as the "/p" switch takes it.
    std::string handleText() const;
    // The client area in screen co-ordinates.
    RECT clientOnScreen() const;
    static constexpr int kWidth = 320, kHeight = 240;

private:
    HWND hwnd_ = nullptr;
};

// Memory inside another process, for control requests that carry pointers
// (tab, tooltip and rich-edit requests sent to a window of the engine).
class RemoteBlock {
public:
    RemoteBlock(DWORD pid, size_t size) : size_(size) {
        process_ =
            ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            address_ = static_cast<uint8_t*>(
                ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBlock() {
        if (address_)
            ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            ::CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;
    uint8_t* address() const { return address_; }
    bool write(const void* data, size_t n, size_t at = 0) {
        return address_ && at + n <= size_ &&
               ::WriteProcessMemory(process_, address_ + at, data, n, nullptr);
    }
    bool read(void* data, size_t n, size_t at = 0) {
        return address_ && at + n <= size_ &&
               ::ReadProcessMemory(process_, address_ + at, data, n, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    uint8_t* address_ = nullptr;
    size_t size_;
};

} // namespace harness
