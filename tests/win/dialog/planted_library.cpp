// A library planted beside a program under the name of a system library (as
// a download folder might hold one): when it is loaded it appends a line to
// "planted.log" beside itself. It offers nothing else.
#include <windows.h>

#include <string>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(self, path, MAX_PATH);
    std::string log = path;
    log = log.substr(0, log.find_last_of('\\') + 1) + "planted.log";
    HANDLE file = ::CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ::WriteFile(file, path, static_cast<DWORD>(lstrlenA(path)), &written, nullptr);
        ::WriteFile(file, "\r\n", 2, &written, nullptr);
        ::CloseHandle(file);
    }
    return TRUE;
}
