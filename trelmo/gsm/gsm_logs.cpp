#include "trelmo/gsm/gsm_logs.h"

#include <utility>

#include "platform/logfile/log_file.h"
#include "trelmo/meter/exchange_log_file.h"

namespace trelmo {

GsmLogs::GsmLogs(bool enabled, std::filesystem::path folder, platform::TimeSource& clock,
                 const std::atomic<bool>& Opros_On)
    : enabled_(enabled), folder_(std::move(folder)), clock_(clock), Opros_On_(Opros_On) {}

void GsmLogs::Modem_Line(int32_t Number_of_Thread, std::string_view text) {
    Write("ThreadGSM" + std::to_string(Number_of_Thread) + ".txt", text);
}

void GsmLogs::Err_Crc_Line(int32_t nomer_gsm_modem, std::string_view text) {
    Write("Err_crc" + std::to_string(nomer_gsm_modem) + ".txt", text);
}

void GsmLogs::Write(const std::string& file_name, std::string_view text) {
    // enabled_ is fixed at construction, while the polling flag is read again for each line, so
    // lines are dropped as soon as polling stops.
    if (!enabled_ || !Opros_On_)
        return;
    platform::AppendLogLine((folder_ / file_name).string(), Log_Time(clock_) + std::string(text));
}

}  // namespace trelmo
