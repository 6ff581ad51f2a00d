#pragma once
// For a test program that decides itself how allocations go: include this in
// exactly one file and define testAllocate there. Every form of new and
// delete then goes through testAllocate and std::free, so that no block is
// taken by one allocator and given back to another (sanitizers check that).
#include <cstddef>
#include <cstdlib>
#include <new>

// Returns the block or throws std::bad_alloc (or ends the program).
void* testAllocate(std::size_t size);

void* operator new(std::size_t size) {
    return testAllocate(size);
}
void* operator new[](std::size_t size) {
    return testAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return testAllocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
