#pragma once
// One running instance per name. The first instance records its process in
// a named shared section (guarded by a named mutex); a later start finds it
// there, brings the first instance's window forward and is told to end.
#include <windows.h>

#include <string>

class InstanceGuard {
public:
    InstanceGuard() = default;
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True for the first instance of `name`. For a later one, brings forward
    // the first one's visible window that is no tool window and has no
    // visible owner (an open About sheet, for example) and returns false.
    bool claim(const std::string& name);

private:
    HANDLE section_ = nullptr; // held by the first instance for its lifetime
};
