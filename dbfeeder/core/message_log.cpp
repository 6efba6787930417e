#include "dbfeeder/core/message_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/logfile/log_file.h"

namespace dbfeeder {
namespace {

std::string Stamp(const char* form, const platform::DateTime& t) {
    char text[48];
    // A form without milliseconds leaves the last argument unused, which printf permits.
    std::snprintf(text, sizeof text, form, t.day, t.month, t.year, t.hour, t.minute, t.second, t.millisecond);
    return text;
}

}  // namespace

MessageLog::MessageLog(std::string file_path, Clock clock)
    : file_path_(std::move(file_path)), clock_(std::move(clock)) {}

void MessageLog::Log(const std::string& text) {
    const platform::DateTime now = LocalNow(clock_);
    lines_.push_back(text + " " + Stamp("%02d.%02d.%04d %02d:%02d:%02d", now));
    if (lines_.size() > kWindowLines)
        lines_.pop_front();
    platform::AppendLogLine(file_path_, Stamp("%02d:%02d:%04d %02d:%02d:%02d.%03d", now) + " " + text);
    if (listener_)
        listener_();
}

void MessageLog::LogDbError(const DbError& error) {
    Log(". Kод: " + std::to_string(error.code) + ". " + error.text);
    Log(".  " + error.source);
}

void MessageLog::Housekeep() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file_path_, error);
    if (!error && static_cast<long long>(size / 128) >= kMaxBlocks)
        std::filesystem::remove(file_path_, error);
}

}  // namespace dbfeeder
