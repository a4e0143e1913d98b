// The driver's allocations: one replaceable function behind the frame buffer, the crop buffer and
// the resampler's tables, so that tests can make any one of them fail.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace kt705drv {

// Zero-filled memory, released with std::free, or nullptr.
extern void* (*g_allocate_zeroed)(size_t bytes);

// A vector's storage from g_allocate_zeroed; a failed allocation throws std::bad_alloc.
template <typename T>
struct DriverAllocator {
    using value_type = T;
    DriverAllocator() = default;
    template <typename U>
    DriverAllocator(const DriverAllocator<U>&) {}
    T* allocate(size_t n) {
        void* storage = g_allocate_zeroed(n * sizeof(T));
        if (storage == nullptr) throw std::bad_alloc();
        return static_cast<T*>(storage);
    }
    void deallocate(T* storage, size_t) { std::free(storage); }
    template <typename U>
    bool operator==(const DriverAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using DriverVector = std::vector<T, DriverAllocator<T>>;

}  // namespace kt705drv
