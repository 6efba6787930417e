/*
 * Builds the log line for an uncaught exception apart from the clock and the file, so that its
 * text depends on the arguments alone.
 */
#include "dbfeeder/core/unhandled_error.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/logfile/log_file.h"

namespace dbfeeder {
namespace {

std::string TypeName(const std::exception& error) {
    // Through the reference typeid gives the class of the object itself, not std::exception.
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle returns malloc memory, hence std::free; when it fails the mangled name is
    // written.
    const std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? plain.get() : mangled;
}

}  // namespace

std::string Unhandled_Line(const platform::DateTime& now, const std::string& text, const std::string& type) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %02d:%02d:%02d", now.day, now.month, now.year,
                  now.hour, now.minute, now.second);
    return std::string(stamp) + ": " + text + " . Class Name = " + type;
}

void Log_Unhandled(const Clock& clock, const std::exception& error) {
    platform::AppendLogLine("error_log.log", Unhandled_Line(LocalNow(clock), error.what(), TypeName(error)));
}

}  // namespace dbfeeder
