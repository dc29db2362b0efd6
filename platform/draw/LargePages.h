// Memory for whole pictures (framebuffers, their displayed copies) on large pages where the
// system lends them. A picture of 1920 x 1080 spans 2,000 small pages, and every row of a
// damaged area lies on a page of its own: converting and copying a few small areas each frame
// then costs a page-table walk per row, which on a virtual machine is most of the work.
// On 2 MiB pages the same picture is four pages.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace sv {

inline constexpr size_t kLargePageSize = size_t{2} << 20;

// Allocates at least `bytes`, aligned to a cache line; from `kLargePageSize` on, aligned to a
// large page and marked for large pages (a hint: the system may decline, and the memory works
// the same). Free with FreePictureMemory.
inline void* AllocatePictureMemory(size_t bytes) {
    const bool large = bytes >= kLargePageSize;
    const size_t alignment = large ? kLargePageSize : 64;
    const size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    if (large) {
        ::madvise(memory, rounded, MADV_HUGEPAGE);
    }
    return memory;
}

inline void FreePictureMemory(void* memory) noexcept {
    std::free(memory);
}

// An allocator for standard containers of pixels.
template <typename T>
struct PictureAllocator {
    using value_type = T;

    PictureAllocator() = default;
    template <typename U>
    explicit PictureAllocator(const PictureAllocator<U>&) noexcept {}

    T* allocate(size_t count) { return static_cast<T*>(AllocatePictureMemory(count * sizeof(T))); }
    void deallocate(T* memory, size_t) noexcept { FreePictureMemory(memory); }
    template <typename U>
    bool operator==(const PictureAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace sv
