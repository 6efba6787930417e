#pragma once
// The logs of the GSM link: the modem exchange "ThreadGSM" + thread number + ".txt" and the gateway
// packet faults "Err_crc" + modem number + ".txt". Lines are written only while exchange logging and
// polling are on, each after the current time.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock/clock.h"

namespace trelmo {

class GsmLogs {
  public:
    // The files lie in `folder`; with `enabled` false none is made. The clock and flag must outlive
    // the logs.
    GsmLogs(bool enabled, std::filesystem::path folder, platform::TimeSource& clock,
            const std::atomic<bool>& Opros_On);

    void Modem_Line(int32_t Number_of_Thread, std::string_view text);
    void Err_Crc_Line(int32_t nomer_gsm_modem, std::string_view text);

  private:
    void Write(const std::string& file_name, std::string_view text);

    bool enabled_;
    std::filesystem::path folder_;
    platform::TimeSource& clock_;
    const std::atomic<bool>& Opros_On_;
};

}  // namespace trelmo
