// A stand-in screen saver for the tray program's tests: it appends one line,
// its file name and its arguments, to "runs.log" beside itself and ends.
#include <windows.h>

#include <cstring>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR args, int) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self = path;
    const size_t slash = self.find_last_of('\\');
    const std::string dir = self.substr(0, slash + 1);
    const std::string line = self.substr(slash + 1) + " " + (args ? args : "") + "\r\n";
    HANDLE log = ::CreateFileA((dir + "runs.log").c_str(), FILE_APPEND_DATA,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    ::WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    ::CloseHandle(log);
    return 0;
}
