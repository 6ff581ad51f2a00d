/*
 * Builds full paths in the System folder and loads libraries from there by their full path.
 */
#include "framework/system_path.h"

std::string systemFilePath(const char* file) {
    char dir[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryA(dir, MAX_PATH);
    // A result at or past MAX_PATH is the size that would be needed, not a path.
    if (n == 0 || n >= MAX_PATH)
        return {};
    std::string path(dir, n);
    if (path.back() != '\\')
        path += '\\';
    return path + file;
}

HMODULE loadSystemLibrary(const char* file) {
    const std::string path = systemFilePath(file);
    if (path.empty())
        return nullptr;
    return ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
