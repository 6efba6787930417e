#include "trelmo/app/error_log.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "platform/datetime/ole_date.h"
#include "platform/logfile/log_file.h"

namespace trelmo {
namespace {

std::string Demangled(const std::type_info* type) {
    if (type == nullptr)
        return "unknown";
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : type->name();
}

// Message of the exception being handled; call only inside a handler.
std::string Current_Message() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "exception without a message";
    }
}

}  // namespace

std::string Error_Log_Line(double now, const std::string& message, const std::string& class_name) {
    return platform::FormatShortDate(now) + " " + platform::FormatLongTime(now) + ": " + message +
           " . Class Name = " + class_name;
}

void Run_Logging_Exceptions(const std::string& path, platform::TimeSource& clock,
                            const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        // Whatever it was, the program carries on: the log is the operator's only trace of it.
        platform::AppendLogLine(path, Error_Log_Line(clock.NowLocal(), Current_Message(),
                                                     Demangled(abi::__cxa_current_exception_type())));
    }
}

}  // namespace trelmo
