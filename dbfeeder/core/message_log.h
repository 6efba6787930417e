#pragma once
// The loader's message log: each message goes to the window's list (the newest 30, stamped
// "dd.mm.yyyy hh:nn:ss") and is appended to "error_log.log" in the program folder, stamped
// "dd:mm:yyyy hh:nn:ss.zzz".

#include <deque>
#include <functional>
#include <string>

#include "dbfeeder/core/clock.h"
#include "dbfeeder/db/database.h"

namespace dbfeeder {

class MessageLog {
  public:
    static constexpr std::size_t kWindowLines = 30;
    // "error_log.log" of 55001 blocks of 128 bytes or more is deleted by the daily packing.
    static constexpr long long kMaxBlocks = 55001;

    MessageLog(std::string file_path, Clock clock);

    void Log(const std::string& text);
    // The two messages after a failed operation: ". Kод: " code ". " text, then ".  " source.
    void LogDbError(const DbError& error);
    // Deletes the log file when it has reached kMaxBlocks blocks.
    void Housekeep();

    // The window's lines, oldest first.
    const std::deque<std::string>& Lines() const { return lines_; }
    // Called after every message with the window's lines (the window redraws its list).
    void OnChange(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    std::string file_path_;
    Clock clock_;
    std::deque<std::string> lines_;
    std::function<void()> listener_;
};

}  // namespace dbfeeder
