#pragma once
// Plain-text logs appended line by line, each capped in size: a file that has reached the limit
// becomes "<name>.1" (replacing the one before) and a new file is started, so a log never holds
// more than two limits on disk however long the program runs.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint64_t kDefaultLogSizeLimit = 10 * 1024 * 1024;

// The limit for every log the process writes from now on, in bytes; 0 lets logs grow (for an outside
// rotation that renames them).
void SetLogSizeLimit(std::uint64_t bytes);
// The same in whole megabytes, as the settings files give it; a negative value keeps the default.
void SetLogSizeLimitMegabytes(std::int64_t megabytes);
std::uint64_t LogSizeLimit();

// Appends the line, in Windows-1251 and ended by CR LF, creating the file (mode 0640 whatever the
// umask: logs may show meter addresses and faults) when missing. A line that would take the file
// past the limit goes to a new file after the rotation. Every error is swallowed: a log must never
// stop the work it records. Several threads or processes may append to the same file; a lock on the
// file keeps lines whole and keeps a rotation from dropping a line another writer is adding.
void AppendLogLine(const std::string& path, std::string_view line);

}  // namespace platform
