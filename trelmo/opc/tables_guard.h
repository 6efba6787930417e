#pragma once
// The exclusion between the main thread, the only writer of the tables (Meters, Telefony, Values,
// StrValues, the tag table and the catalogue pointer), and the threads that read them on their own
// (the web server's). The writer holds it exclusively for each change: the value bridge for one
// publication, the start of polling while it sizes and numbers. Readers hold it shared while they
// build a page, so they see every text and record whole. The main thread reads without it.
//
// A writer that is waiting keeps new readers out, so a stream of page requests cannot hold the
// main thread (and the polling threads waiting on it) off the tables.

#include <mutex>
#include <shared_mutex>

namespace trelmo {

class TablesGuard {
  public:
    [[nodiscard]] std::unique_lock<std::shared_mutex> Write() {
        const std::lock_guard turn(turnstile_);
        return std::unique_lock(lock_);
    }

    [[nodiscard]] std::shared_lock<std::shared_mutex> Read() const {
        { const std::lock_guard turn(turnstile_); }
        return std::shared_lock(lock_);
    }

  private:
    mutable std::mutex turnstile_;
    mutable std::shared_mutex lock_;
};

}  // namespace trelmo
