#pragma once
// The thread-safe reference count behind every object's AddRef and Release.

#include <atomic>

#include "platform/com/com_types.h"

namespace platform {

class RefCount {
  public:
    // An object starts with the one reference its creator holds.
    ULONG Add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // Adds a reference only while one is still held: a registry that lists objects without holding
    // them must not revive one whose last reference is already gone.
    bool AddIfAlive() {
        ULONG count = count_.load(std::memory_order_relaxed);
        while (count != 0)
            if (count_.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
                return true;
        return false;
    }
    // When this returns 0 the caller destroys the object: the acquire pairs with the other
    // threads' releases, so their last writes to the object happen before its destruction.
    ULONG Release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  private:
    std::atomic<ULONG> count_{1};
};

}  // namespace platform
