/*
 * Replaces global operator new and delete: each new adds one to a shared counter and calls the
 * hook, if set, before asking malloc or aligned_alloc for memory. Callers subtract two readings to
 * get the allocations between them. Both sources are released by free, so every delete form is
 * alike.
 */
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<vm::bench::AllocationHook> gHook{nullptr};

void Count(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // One load serves both test and call, so a hook cleared meanwhile by another thread is not
    // called as null.
    if (vm::bench::AllocationHook hook = gHook.load(std::memory_order_relaxed)) {
        hook(size);
    }
}

void* Allocate(std::size_t size) {
    Count(size);
    // malloc(0) may return null, which would read as failure, so zero becomes one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
}  // namespace

namespace vm::bench {
uint64_t AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}
void SetAllocationHook(AllocationHook hook) {
    gHook.store(hook, std::memory_order_relaxed);
}
}  // namespace vm::bench

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count(size);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count(size);
    return std::malloc(size == 0 ? 1 : size);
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
void* operator new(std::size_t size, std::align_val_t align) {
    Count(size);
    const auto a = static_cast<std::size_t>(align);
    // The size is rounded up to a multiple of the alignment: 20 bytes at 16 give 35 / 16 * 16 =
    // 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    // Counted inside this call, so not here too.
    return operator new(size, align);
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
