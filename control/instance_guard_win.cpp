/*
 * Keeps one instance per name. claim takes a named mutex so that two starts at once cannot both
 * create the section. It then creates or opens a named section that holds one process id. The
 * first instance writes its id there and keeps the section for its lifetime; a later one reads the
 * id, brings that process's window forward and reports false.
 */
#include "control/instance_guard_win.h"

namespace {

// Milliseconds claim waits for the lock; it goes on whether or not the wait got it.
constexpr DWORD kLockWait = 5000;

struct FindWindowOf {
    DWORD processId;
    HWND found;
};

// EnumWindows callback. It skips windows of other processes, hidden windows, tool windows and
// windows with a visible owner. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK findForwardWindow(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<FindWindowOf*>(param);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hwnd, &pid);
    if (pid != search->processId || !::IsWindowVisible(hwnd) ||
        (::GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW))
        return TRUE;
    // The program's own windows are owned by its hidden main window.
    HWND owner = ::GetWindow(hwnd, GW_OWNER);
    if (owner && ::IsWindowVisible(owner))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

void bringForward(DWORD processId) {
    FindWindowOf search{processId, nullptr};
    ::EnumWindows(findForwardWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    ::SetForegroundWindow(search.found);
    if (::IsIconic(search.found))
        ::ShowWindow(search.found, SW_RESTORE);
}

} // namespace

InstanceGuard::~InstanceGuard() {
    if (section_)
        ::CloseHandle(section_);
}

bool InstanceGuard::claim(const std::string& name) {
    HANDLE lock = ::CreateMutexA(nullptr, FALSE, (name + " Lock").c_str());
    if (lock)
        ::WaitForSingleObject(lock, kLockWait);

    HANDLE section = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(DWORD), (name + " Instances").c_str());
    // GetLastError is read right after CreateFileMappingA. ERROR_ALREADY_EXISTS means another
    // process created the section first, so the section already holds that process's id.
    const bool existed = section && ::GetLastError() == ERROR_ALREADY_EXISTS;
    DWORD firstProcess = 0;
    if (section) {
        if (auto* shared = static_cast<DWORD*>(
                ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)))) {
            if (existed)
                firstProcess = *shared;
            else
                *shared = ::GetCurrentProcessId();
            ::UnmapViewOfFile(shared);
        }
    }
    if (lock) {
        ::ReleaseMutex(lock);
        ::CloseHandle(lock);
    }

    if (!existed) {
        // The section lives as long as this process holds it; without it
        // (no memory for the section) the program still runs.
        section_ = section;
        return true;
    }
    ::CloseHandle(section);
    // A zero id brings nothing forward, but the start still counts as a later instance.
    if (firstProcess)
        bringForward(firstProcess);
    return false;
}
