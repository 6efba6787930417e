#pragma once
// The application's error hook: an error no handler caught is appended to "error_log.log" in the
// working directory as "<short date> <long time>: <text> . Class Name = <type>".

#include <exception>
#include <string>

#include "dbfeeder/core/clock.h"

namespace dbfeeder {

void Log_Unhandled(const Clock& clock, const std::exception& error);
// The line written for an error (without the line end).
std::string Unhandled_Line(const platform::DateTime& now, const std::string& text, const std::string& type);

}  // namespace dbfeeder
