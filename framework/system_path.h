#pragma once
// Programs and libraries of the system, named by their full path in the
// System folder. A bare name is searched for in the program's own folder
// first (often a download folder), so a planted copy there would run in
// place of the system's.
#include <windows.h>

#include <string>

// dir\file in the System folder; empty when the folder is unknown.
std::string systemFilePath(const char* file);

// Loads file from the System folder only; the libraries it loads in turn
// are looked for there first too. Null when it cannot be loaded.
HMODULE loadSystemLibrary(const char* file);
