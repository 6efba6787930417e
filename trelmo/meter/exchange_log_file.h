#pragma once
// The exchange log of a polling thread: "Thread" + thread number + ".txt", appended line by line.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/clock/clock.h"
#include "trelmo/meter/exchange_log.h"

namespace trelmo {

class ExchangeLogFile final : public ExchangeLog {
  public:
    // The file lies in `folder`, by default the working directory. It is created by the first line.
    explicit ExchangeLogFile(int32_t Number_of_Thread, const std::filesystem::path& folder = {});

    // Appends the line; a file that cannot be written loses it without a fault.
    void Write_Log_Line(const std::string& line) override;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// The current time in the system's long time format, as log lines begin.
std::string Log_Time(platform::TimeSource& clock);

// Writes the current time followed by `text`.
void Write_Stamped_Line(ExchangeLog& log, platform::TimeSource& clock, const std::string& text);

}  // namespace trelmo
