/*
 * Converts a line to Windows-1251 and appends it, opening and closing the file on each call.
 */
#include "platform/logfile/log_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "platform/codepage/cp1251.h"

namespace platform {

void AppendLogLine(const std::string& path, std::string_view line) {
    const std::string bytes = Utf8ToCp1251(line) + "\r\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A zero count also ends the loop, which would otherwise repeat with nothing taken off the
        // rest.
        if (n <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

}  // namespace platform
