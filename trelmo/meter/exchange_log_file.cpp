/*
 * Appends lines to a per-thread text file whose path is fixed at construction; time stamps are
 * added before a line reaches the log.
 */
#include "trelmo/meter/exchange_log_file.h"

#include "platform/datetime/ole_date.h"
#include "platform/logfile/log_file.h"

namespace trelmo {

// An empty folder adds no separator, so thread 3 gets the relative path "Thread3.txt".
ExchangeLogFile::ExchangeLogFile(int32_t Number_of_Thread, const std::filesystem::path& folder)
    : path_((folder / ("Thread" + std::to_string(Number_of_Thread) + ".txt")).string()) {}

void ExchangeLogFile::Write_Log_Line(const std::string& line) {
    platform::AppendLogLine(path_, line);
}

std::string Log_Time(platform::TimeSource& clock) {
    return platform::FormatLongTime(clock.NowLocal());
}

void Write_Stamped_Line(ExchangeLog& log, platform::TimeSource& clock, const std::string& text) {
    // Nothing separates time and text, so any gap must come with `text`.
    log.Write_Log_Line(Log_Time(clock) + text);
}

}  // namespace trelmo
