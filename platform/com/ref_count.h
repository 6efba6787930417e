#pragma once
// The thread-safe reference count behind every object's AddRef and Release.

#include <atomic>

#include "platform/com/com_types.h"

namespace platform {

class RefCount {
  public:
    // An object starts with the one reference its creator holds.
    ULONG Add() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // When this returns 0 the caller destroys the object: the acquire pairs with the other
    // threads' releases, so their last writes to the object happen before its destruction.
    ULONG Release() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

  private:
    std::atomic<ULONG> count_{1};
};

}  // namespace platform
