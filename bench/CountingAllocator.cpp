/*
 * Replaces the program's global operator new and delete and its C allocation functions with
 * versions that count calls and then pass them on. The layers stack: operator new reaches
 * std::malloc or std::aligned_alloc, which are the definitions at the end of the file, so one new
 * raises both counters. The C functions then go to the __libc_ entry points, and frees are passed
 * on uncounted.
 */
#include "bench/CountingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Both counters start from a constant, so they are ready for allocations made by static
// initialisers. Relaxed order is enough because they guard no other data.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_mallocs{0};

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a real pointer; hence at least one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto alignment = static_cast<std::size_t>(align);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc traditionally requires:
    // 100 bytes at alignment 64 become 163 / 64 * 64 = 128. Size 0 rounds to 0, so one full
    // alignment unit is requested instead.
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

namespace vesk::bench {
std::uint64_t AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}
std::uint64_t MallocCount() {
    return g_mallocs.load(std::memory_order_relaxed);
}
}  // namespace vesk::bench

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
// Turns the bad_alloc from Allocate into null. The failed attempt is still counted, since Allocate
// counts before it asks for memory.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return AllocateAligned(size, align);
}
// Every delete form can end in free, because both plain and aligned blocks come from the C
// allocator.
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
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

// The C allocator, counted and forwarded to glibc's own entry points.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);

// Calling std::malloc here would recurse without end, so the __libc_ name is used. Nothing in
// these wrappers may allocate.
void* malloc(std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}
// Reports failure through the return value and leaves *out untouched in that case.
int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    __libc_free(p);
}
}
