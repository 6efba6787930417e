/*
 * Keeps an atomic count that threads change without a mutex; an unlock without its lock would wrap
 * it round.
 */
#include "platform/com/module_lock.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<ULONG> g_locks{0};

}  // namespace

void LockModule() {
    g_locks.fetch_add(1, std::memory_order_relaxed);
}

void UnlockModule() {
    g_locks.fetch_sub(1, std::memory_order_acq_rel);
}

ULONG ModuleLockCount() {
    return g_locks.load(std::memory_order_acquire);
}

}  // namespace platform
