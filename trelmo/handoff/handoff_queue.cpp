/*
 * Holds the meters' blocks in memory, oldest first, until Append_To_Working_File accepts them,
 * with bytes_ kept equal to their total size.
 */
#include "trelmo/handoff/handoff_queue.h"

#include <utility>

#include "trelmo/handoff/handoff_block.h"
#include "trelmo/handoff/handoff_files.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {

HandoffQueue::HandoffQueue(const std::filesystem::path& program_folder)
    : folder_(program_folder / kHandoffFolder) {}

HandoffWrite HandoffQueue::Timer_arch_ToDB(const Tables& tables, const Catalogue& Params, double now) {
    for (std::size_t slot = 1; slot <= MeterCount(tables); ++slot) {
        if (std::optional<std::string> block = Handoff_Block(tables, Params, slot, now)) {
            bytes_ += block->size();
            blocks_.push_back(std::move(*block));
        }
    }
    // Trimmed after the new blocks have joined, so the oldest go first; a single block above the
    // limit is dropped too.
    while (bytes_ > kMaxWaitingBytes && !blocks_.empty()) {
        bytes_ -= blocks_.front().size();
        blocks_.pop_front();
        ++dropped_;
    }
    return Write();
}

HandoffWrite HandoffQueue::Write() {
    HandoffWrite result;
    // Reset here so that a dropped block is reported in one result only.
    result.dropped = std::exchange(dropped_, 0);
    const auto publish = [&] {
        if (std::optional<std::string> failure = Publish(folder_))
            result.publish_failures.push_back(std::move(*failure));
    };
    // With nothing to append, a working file from an earlier pass may still be unpublished.
    if (blocks_.empty())
        publish();
    while (!blocks_.empty()) {
        if (std::optional<std::string> failure = Append_To_Working_File(folder_, blocks_.front())) {
            result.append_failure = std::move(failure);
            break;
        }
        // Removed only after a successful append; a failed block stays in front for the next pass.
        bytes_ -= blocks_.front().size();
        blocks_.pop_front();
        ++result.written;
        publish();
    }
    return result;
}

}  // namespace trelmo
