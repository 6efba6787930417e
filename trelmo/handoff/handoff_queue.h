#pragma once
// The write pass of the hand-off timer (Timer_arch_ToDB) and the blocks waiting for the working file.
// Each meter's block goes into the queue; the queue is written in order, each block appended to the
// working file and the working file then published if the loader has taken the last. A block that
// cannot be appended (no descriptor left, a full disk) stays first in the queue for the next attempt.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

// What one write of the queue came to.
struct HandoffWrite {
    std::optional<std::string> append_failure;  // why the first waiting block could not be appended
    std::vector<std::string> publish_failures;  // only reported: the working file is published later
    std::size_t written = 0;                    // blocks appended
    std::size_t dropped = 0;                    // oldest blocks given up to stay within kMaxWaitingBytes
};

class HandoffQueue {
  public:
    // Blocks waiting beyond this are given up, oldest first: days of a missing disk must not
    // exhaust memory.
    static constexpr std::size_t kMaxWaitingBytes = 64u << 20;

    // Writes into the folder "SQL" of `program_folder`.
    explicit HandoffQueue(const std::filesystem::path& program_folder);

    // A pass: queues the block of each meter in slot order, stamped with `now` (local time as an OLE
    // date), then writes the queue. Runs on the thread that writes the tables.
    HandoffWrite Timer_arch_ToDB(const Tables& tables, const Catalogue& Params, double now);
    // Writes what waits, in order, publishing after each block; stops at the first block that
    // cannot be appended, which stays first.
    HandoffWrite Write();

    std::size_t Waiting() const { return blocks_.size(); }

  private:
    std::filesystem::path folder_;
    std::deque<std::string> blocks_;
    std::size_t bytes_ = 0;
    std::size_t dropped_ = 0;  // since the last write
};

}  // namespace trelmo
