// Bullet's small blocks, pooled per size class so that a warm game asks the heap for none.

#include "engine/physics/physics_world.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/physics.h"

namespace vm {

namespace {

// Bullet allocates and frees small blocks all the time as objects meet and part (collision
// algorithms, broad-phase nodes, lists of manifolds). Freed blocks wait on a list per size class
// and are handed out again, so a running game stops asking the heap for them after warm-up.
// Only the main thread touches physics, so the lists need no lock. Sanitized builds go straight
// to the heap, so that the address checker still sees every block.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif
#else
constexpr bool kPoolBlocks = true;
#endif

// Counting the heap requests shows whether a step allocates.
std::atomic<uint64_t> gBulletAllocations{0};

// Blocks are carved from 64 KiB chunks, each of one size class (64 bytes to 32 KiB) and named
// by a header at the chunk's start, so a block needs no header of its own: blocks of one class
// lie side by side, and every block starts on a cache line. A broad-phase node or a small shape
// then fills one line instead of straddling two, which is most of what a step's tree walks and
// pair tests wait for. Bigger requests get a chunk-aligned run of their own.
constexpr size_t kChunk = size_t{64} * 1024;
constexpr size_t kChunkHeader = 64;
constexpr int kBlockClasses = 10;  // 64 bytes to 32 KiB
constexpr int kLargeBlock = -1;
void* gFreeBlocks[kBlockClasses] = {};  // each free block starts with the next one's address
char* gCarve[kBlockClasses] = {};       // the unused rest of each class's newest chunk
char* gCarveEnd[kBlockClasses] = {};

char* NewChunk(size_t bytes, int cls) {
    gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
    auto* chunk = static_cast<char*>(std::aligned_alloc(kChunk, bytes));
    if (chunk) {
        *reinterpret_cast<int*>(chunk) = cls;
    }
    return chunk;
}

void* PooledAlignedAlloc(size_t size, int alignment) {
    if (!kPoolBlocks) {
        gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
        const size_t align = std::max<size_t>(static_cast<size_t>(alignment), alignof(void*));
        return std::aligned_alloc(align, (size + align - 1) / align * align);
    }
    const auto align = static_cast<size_t>(std::max(alignment, 1));
    int cls = 0;
    size_t capacity = 64;
    while (capacity < size && cls < kBlockClasses) {
        capacity <<= 1;
        ++cls;
    }
    if (cls >= kBlockClasses || align > kChunkHeader) {
        const size_t offset = std::max(kChunkHeader, align);
        char* chunk = NewChunk((size + offset + kChunk - 1) / kChunk * kChunk, kLargeBlock);
        return chunk ? chunk + offset : nullptr;
    }
    if (void* block = gFreeBlocks[cls]) {
        gFreeBlocks[cls] = *static_cast<void**>(block);
        return block;
    }
    if (static_cast<size_t>(gCarveEnd[cls] - gCarve[cls]) < capacity) {
        char* chunk = NewChunk(kChunk, cls);
        if (!chunk) {
            return nullptr;
        }
        gCarve[cls] = chunk + kChunkHeader;
        gCarveEnd[cls] = chunk + kChunk;
    }
    char* block = gCarve[cls];
    gCarve[cls] += capacity;
    return block;
}

void PooledAlignedFree(void* p) {
    if (!kPoolBlocks || !p) {
        std::free(p);
        return;
    }
    char* chunk = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) & ~(kChunk - 1));
    const int cls = *reinterpret_cast<int*>(chunk);
    if (cls == kLargeBlock) {
        std::free(chunk);
        return;
    }
    *static_cast<void**>(p) = gFreeBlocks[cls];
    gFreeBlocks[cls] = p;
}

void* PooledAlloc(size_t size) {
    return PooledAlignedAlloc(size, 16);
}

[[maybe_unused]] const bool kAllocatorInstalled = [] {
    btAlignedAllocSetCustom(&PooledAlloc, &PooledAlignedFree);
    btAlignedAllocSetCustomAligned(&PooledAlignedAlloc, &PooledAlignedFree);
    return true;
}();

}  // namespace

uint64_t Physics::backendAllocationCount() {
    return gBulletAllocations.load(std::memory_order_relaxed);
}

}  // namespace vm
