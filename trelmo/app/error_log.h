#pragma once
// "error_set4.log": unexpected exceptions, one line each, so the program can keep running unattended.

#include <functional>
#include <string>

#include "platform/clock/clock.h"

namespace trelmo {

inline constexpr char kErrorLogFileName[] = "error_set4.log";

// Short date and long time, ": ", the message, " . Class Name = " and the class name.
std::string Error_Log_Line(double now, const std::string& message, const std::string& class_name);

// Runs `work`; an exception escaping it is appended to the log at `path` (with its C++ type name)
// and goes no further. A failed write of the log is ignored.
void Run_Logging_Exceptions(const std::string& path, platform::TimeSource& clock,
                            const std::function<void()>& work);

}  // namespace trelmo
