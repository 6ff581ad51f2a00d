#pragma once
// What the folder benchmark needs of its system: the walk it times (the
// engine's own on Windows, in folder_scan_bench_win.cpp; a readdir walk
// elsewhere, in folder_scan_bench.cpp), the process's memory and its id.
#include "engine/show/found_pictures.h"

#include <cstddef>
#include <functional>
#include <string>

// Walks root (sub-folders included) on a thread of its own; firstMs and
// allMs are the times to the first picture found and to the walk's end.
// measure sees the list while it is still held.
void walkTree(const std::u16string& root, double& firstMs, double& allMs,
              const std::function<void(const FoundPictures&)>& measure);

// The process's private bytes (0 where the system does not say).
size_t privateBytes();

unsigned long processId();
