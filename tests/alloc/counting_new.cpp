// Counting replacements of the global operator new and delete. Every form goes through the same
// malloc and free, so that what one form allocates any other may free (drivers mix them).
#include "counting_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so an allocation made by another file's static initialiser, before main,
// already finds a valid counter.
std::atomic<long> counter{0};

void* allocate(std::size_t size) {
    counter.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion here, so a request for zero
    // bytes takes one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
    counter.fetch_add(1, std::memory_order_relaxed);
    size_t a = static_cast<size_t>(align);
    // The size is rounded up to a multiple of the alignment for aligned_alloc: 20 bytes at
    // alignment 32 become (20 + 31) / 32 * 32 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

long alloc_count::allocations() { return counter.load(); }

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Counts for itself instead of calling allocate(), which throws on failure; a throw out of this
// noexcept function would end the program, while its callers expect null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    counter.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return allocateAligned(size, align); }
// free takes blocks from both malloc and aligned_alloc, so the delete forms can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
