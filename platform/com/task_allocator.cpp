/*
 * Allocates blocks with a hidden header in front that holds a mark and the size. Allocation asks
 * the failure switch first, then fills the header and returns the address just after it; freeing
 * and resizing step back to the header and check the mark. Counters of live blocks and bytes are
 * kept along the way.
 */
#include "platform/com/task_allocator.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// Every block starts with this header, padded so the caller's part keeps the strictest alignment.
struct alignas(std::max_align_t) BlockHeader {
    uint64_t magic;
    size_t size;
};

constexpr uint64_t kLiveMagic = 0x5441534B4D454D31;  // "TASKMEM1"
constexpr uint64_t kFreedMagic = 0x46524545444D454D;

std::atomic<size_t> g_live_blocks{0};
std::atomic<size_t> g_live_bytes{0};
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_failures{0};

// The failure switch; the flag keeps the lock off the path while it is unset.
std::atomic<bool> g_failure_set{false};
std::mutex g_failure_mutex;
uint64_t g_succeed_left = 0;
uint64_t g_fail_left = 0;

// With succeed 2 and fail 1, two calls pass, the third is refused, and later ones pass because
// both counts are zero. kFailForever is never counted down.
bool FailureSwitchRefuses() {
    if (!g_failure_set.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(g_failure_mutex);
    if (g_succeed_left > 0) {
        --g_succeed_left;
        return false;
    }
    if (g_fail_left == 0)
        return false;
    if (g_fail_left != kFailForever)
        --g_fail_left;
    g_failures.fetch_add(1, std::memory_order_relaxed);
    return true;
}

BlockHeader* HeaderOf(void* block) {
    // A block of ours is aligned for its header; anything else is not looked into.
    if (reinterpret_cast<uintptr_t>(block) % alignof(BlockHeader) == 0) {
        auto* header = static_cast<BlockHeader*>(block) - 1;
        if (header->magic == kLiveMagic)
            return header;
    }
    std::fprintf(stderr, "CoTaskMem: %p is not a live task allocator block\n", block);
    std::abort();
}

}  // namespace

void* CoTaskMemAlloc(size_t size) {
    // The size is checked first, so an impossible request does not use up a turn of the failure
    // switch.
    if (size > SIZE_MAX - sizeof(BlockHeader) || FailureSwitchRefuses())
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr)
        return nullptr;
    header->magic = kLiveMagic;
    header->size = size;
    g_live_blocks.fetch_add(1, std::memory_order_relaxed);
    g_live_bytes.fetch_add(size, std::memory_order_relaxed);
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return header + 1;
}

void* CoTaskMemRealloc(void* block, size_t size) {
    if (block == nullptr)
        return CoTaskMemAlloc(size);
    const BlockHeader* old = HeaderOf(block);
    // Resizing always moves to a new block, so it counts as an allocation and can be refused by
    // the switch. The old block is freed only after the copy, which leaves it intact on failure.
    void* fresh = CoTaskMemAlloc(size);
    if (fresh == nullptr)
        return nullptr;
    // Only the smaller size is copied: growing from 40 to 100 bytes copies 40 and leaves the other
    // 60 unset.
    std::memcpy(fresh, block, old->size < size ? old->size : size);
    CoTaskMemFree(block);
    return fresh;
}

void CoTaskMemFree(void* block) {
    if (block == nullptr)
        return;
    BlockHeader* header = HeaderOf(block);
    header->magic = kFreedMagic;
    g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
    g_live_bytes.fetch_sub(header->size, std::memory_order_relaxed);
    std::free(header);
}

TaskAllocatorStats GetTaskAllocatorStats() {
    // The four counters are read one by one, so the figures may not match each other while other
    // threads allocate.
    return {g_live_blocks.load(), g_live_bytes.load(), g_allocations.load(), g_failures.load()};
}

void SetTaskAllocatorFailure(uint64_t succeed, uint64_t fail) {
    std::lock_guard lock(g_failure_mutex);
    g_succeed_left = succeed;
    g_fail_left = fail;
    g_failure_set.store(true, std::memory_order_release);
}

void ClearTaskAllocatorFailure() {
    std::lock_guard lock(g_failure_mutex);
    // A thread that saw the flag just before it was cleared still reaches the counts; zero here
    // lets its allocation through.
    g_fail_left = 0;
    g_failure_set.store(false, std::memory_order_release);
}

}  // namespace platform
