#pragma once
// The show's millisecond clock: the performance counter, finer than the tick
// count's steps (holds and the end of tracks are timed to the millisecond).
#include <windows.h>

#include <cstdint>

inline uint64_t clockMs() {
    LARGE_INTEGER frequency{}, count{};
    if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
        !::QueryPerformanceCounter(&count))
        return ::GetTickCount();
    return static_cast<uint64_t>(count.QuadPart / frequency.QuadPart * 1000 +
                                 count.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart);
}
