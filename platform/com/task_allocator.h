#pragma once
// The task allocator: memory handed across the boundary (strings, arrays, structures) is
// allocated by one side and freed by the other through these calls.
//
// For tests it counts what is live and can be told to fail, so that every out-of-memory path can
// be driven and every returned buffer shown to be freed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace platform {

// Null when the memory cannot be had (or the failure switch says so). A size of 0 gives a valid
// block.
void* CoTaskMemAlloc(size_t size);
// Null leaves the block as it was; a null block allocates.
void* CoTaskMemRealloc(void* block, size_t size);
// Null is ignored. A pointer that did not come from CoTaskMemAlloc ends the process: freeing it
// would corrupt memory, so the fault is stopped where it shows.
void CoTaskMemFree(void* block);

// count plain records of T, zero-filled (a zeroed VARIANT is VT_EMPTY, a zeroed HRESULT S_OK), as
// the out arrays of the OPC calls are handed out; null when memory fails or the size overflows.
template <class T>
T* CoTaskMemAllocArray(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "only plain records travel in task allocator arrays");
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    void* block = CoTaskMemAlloc(count * sizeof(T));
    if (block != nullptr)
        std::memset(block, 0, count * sizeof(T));
    return static_cast<T*>(block);
}

struct TaskAllocatorStats {
    size_t live_blocks = 0;
    size_t live_bytes = 0;
    uint64_t allocations = 0;  // successful ones since the process started
    uint64_t failures = 0;     // allocations refused by the failure switch
};

TaskAllocatorStats GetTaskAllocatorStats();

// After `succeed` more successful allocations, the next `fail` allocations fail; `fail` of
// kFailForever fails all of them. Replaces any earlier setting.
inline constexpr uint64_t kFailForever = UINT64_MAX;
void SetTaskAllocatorFailure(uint64_t succeed, uint64_t fail);
void ClearTaskAllocatorFailure();

// Sets the failure switch for its lifetime.
class ScopedTaskAllocatorFailure {
  public:
    ScopedTaskAllocatorFailure(uint64_t succeed, uint64_t fail) { SetTaskAllocatorFailure(succeed, fail); }
    ~ScopedTaskAllocatorFailure() { ClearTaskAllocatorFailure(); }
    ScopedTaskAllocatorFailure(const ScopedTaskAllocatorFailure&) = delete;
    ScopedTaskAllocatorFailure& operator=(const ScopedTaskAllocatorFailure&) = delete;
};

}  // namespace platform
