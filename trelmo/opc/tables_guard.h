#pragma once
// The exclusion between the main thread, the only writer of the tables (Meters, Telefony, Values,
// StrValues, the tag table and the catalogue pointer), and the threads that read them on their own
// (the web server's). The writer holds it exclusively for each change: the value bridge for one
// publication, the start of polling while it sizes and numbers. Readers hold it shared while they
// build a page, so they see every text and record whole. The main thread reads without it.
//
// A writer that is waiting keeps new readers out, so a stream of page requests cannot hold the
// main thread (and the polling threads waiting on it) off the tables.

#include <cstdint>
#include <mutex>
#include <shared_mutex>

namespace trelmo {

class TablesGuard {
  public:
    [[nodiscard]] std::unique_lock<std::shared_mutex> Write() {
        const std::lock_guard turn(turnstile_);
        std::unique_lock lock(lock_);
        ++writes_;
        return lock;
    }

    [[nodiscard]] std::shared_lock<std::shared_mutex> Read() const {
        { const std::lock_guard turn(turnstile_); }
        return std::shared_lock(lock_);
    }

    // How many times the tables were taken for writing. Read under Read(): while it stays the same
    // the tables do, so what was built from them at that count is still what they show.
    uint64_t Writes() const { return writes_; }

  private:
    mutable std::mutex turnstile_;
    mutable std::shared_mutex lock_;
    uint64_t writes_ = 0;  // changed under the exclusive side only
};

}  // namespace trelmo
