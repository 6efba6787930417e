/*
 * Builds an open62541 logger that appends warnings, errors and fatal messages to a text file, each
 * with its date, time and level. The path travels as the logger's context, a heap string that Log
 * reads on each call and Clear deletes together with the logger, so neither may be used after
 * that.
 */
#include "trelmo/opcua/ua_log.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "platform/datetime/ole_date.h"
#include "platform/logfile/log_file.h"

namespace trelmo {
namespace {

const char* Level_Name(UA_LogLevel level) {
    switch (level) {
        case UA_LOGLEVEL_WARNING:
            return "warning";
        case UA_LOGLEVEL_ERROR:
            return "error";
        case UA_LOGLEVEL_FATAL:
            return "fatal";
        default:
            return "info";
    }
}

void Log(void* context, UA_LogLevel level, UA_LogCategory, const char* message, va_list args) {
    if (level < UA_LOGLEVEL_WARNING)
        return;
    // A longer message is cut to 1023 characters, as vsnprintf keeps the last place for the null.
    char text[1024];
    std::vsnprintf(text, sizeof text, message, args);
    const double now = platform::ToOleLocal(std::chrono::system_clock::now());
    platform::AppendLogLine(*static_cast<const std::string*>(context),
                            platform::FormatShortDate(now) + " " + platform::FormatLongTime(now) + " " +
                                Level_Name(level) + " " + text);
}

void Clear(UA_Logger* logger) {
    delete static_cast<std::string*>(logger->context);
    delete logger;
}

}  // namespace

UA_Logger* Make_Ua_Logger(const std::string& path) {
    return new UA_Logger{Log, new std::string(path), Clear};
}

}  // namespace trelmo
