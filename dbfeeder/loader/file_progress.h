#pragma once
// How far a value file is stored, kept in the table "dbfeeder_progress" (file name, size,
// modification time, blocks done) of the loader's own database. The count is written in the
// transaction that stores the blocks, so a loader killed at any moment resumes after the last
// committed block: nothing is stored twice and nothing is left out.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dbfeeder/core/loader_context.h"

namespace dbfeeder {

class TableCache;

class FileProgress {
  public:
    FileProgress(LoaderContext& context, TableCache& tables) : context_(context), tables_(tables) {}

    // Starts on a file: the count of its first blocks already stored (0 for a file not met before,
    // or one whose name now belongs to another file). When the table cannot be had the file is
    // stored untracked, as before there was a table.
    std::size_t Begin(const std::string& path);
    bool Tracking() const { return tracking_; }
    // Sets the count inside the caller's transaction (or on its own); false when that failed.
    bool Record(std::size_t blocks_done);
    // The file is gone: so is its row.
    void Finish();

  private:
    bool Ensure_Table();

    LoaderContext& context_;
    TableCache& tables_;
    std::string name_;
    bool tracking_ = false;
};

}  // namespace dbfeeder
