#pragma once
// Allocation failure inside the imaging layer is a failed operation, never an
// exception: a picture too large for the memory at hand (easy in a 32-bit
// process near the pixel limit) is passed over like a damaged one. Buffers
// are sized with tryResize where a library object must be cleaned up on the
// way out; whole operations that hold only C++ objects run under
// guardAllocation.
#include <cstddef>
#include <new>
#include <stdexcept>

template <class Vector> bool tryResize(Vector& v, size_t size) noexcept {
    try {
        v.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Runs op (which returns bool); an allocation failure inside it gives false.
template <class Op> bool guardAllocation(Op&& op) noexcept {
    try {
        return op();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}
