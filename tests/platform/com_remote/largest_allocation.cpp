/*
 * Routes both replaced forms of operator new through one allocator that keeps a high-water mark of
 * the requested sizes. A test resets the mark, runs the code it is about and reads the mark back;
 * deletes leave it as it is.
 */
#include "tests/platform/com_remote/largest_allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace platform {
namespace {

std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
    std::size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen`, so the loop ends when this size is stored or another
    // thread has stored one at least as large.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
    // malloc(0) may return null, which would look like running out of memory here.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void ResetLargestAllocation() {
    g_largest.store(0);
}

std::size_t LargestAllocation() {
    return g_largest.load();
}

}  // namespace platform

// Replaced for the whole test program; the matching deletes keep new and free paired for the
// sanitizers.
void* operator new(std::size_t size) {
    return platform::Allocate(size);
}
void* operator new[](std::size_t size) {
    return platform::Allocate(size);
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
