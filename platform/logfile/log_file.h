#pragma once
// Plain-text logs appended line by line.

#include <string>
#include <string_view>

namespace platform {

// Appends the line, in Windows-1251 and ended by CR LF, creating the file when missing. Every error
// is swallowed: a log must never stop the work it records. Several threads or processes may append
// to the same file; each line goes out in one write to a file opened for appending, so lines do not
// interleave.
void AppendLogLine(const std::string& path, std::string_view line);

}  // namespace platform
