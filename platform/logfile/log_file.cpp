#include "platform/logfile/log_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/codepage/cp1251.h"
#include "platform/fdwait/unique_fd.h"
#include "platform/files/append_file.h"

namespace platform {
namespace {

constexpr mode_t kLogMode = 0640;
// Other writers may rotate the file between our open and our lock; after this many tries the line
// goes into the file we hold rather than be lost.
constexpr int kOpenAttempts = 8;

std::atomic<std::uint64_t> size_limit{kDefaultLogSizeLimit};

void Lock(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// The open file is still the one the path names: no other writer has rotated it away meanwhile.
bool StillNamed(int fd, const std::string& path) {
    struct stat open_file {};
    struct stat named {};
    return ::fstat(fd, &open_file) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool Full(int fd, std::size_t adding, std::uint64_t limit) {
    struct stat info {};
    if (limit == 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0)
        return false;  // an empty file takes even a line longer than the limit
    return static_cast<std::uint64_t>(info.st_size) + adding > limit;
}

void WriteAll(int fd, std::string_view rest) {
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

void SetLogSizeLimit(std::uint64_t bytes) {
    size_limit = bytes;
}

void SetLogSizeLimitMegabytes(std::int64_t megabytes) {
    if (megabytes >= 0)
        SetLogSizeLimit(static_cast<std::uint64_t>(megabytes) * 1024 * 1024);
}

std::uint64_t LogSizeLimit() {
    return size_limit;
}

void AppendLogLine(const std::string& path, std::string_view line) {
    const std::string bytes = Utf8ToCp1251(line) + "\r\n";
    const std::uint64_t limit = size_limit;
    for (int attempt = 1;; ++attempt) {
        const UniqueFd fd = Open_For_Append(path, kLogMode);
        if (!fd.Valid())
            return;
        // Held until the descriptor closes: the line and any rotation before it are one step.
        Lock(fd.Get());
        const bool last = attempt == kOpenAttempts;
        if (!last && !StillNamed(fd.Get(), path))
            continue;
        // A failed rename leaves the file growing rather than drop the line.
        if (!last && Full(fd.Get(), bytes.size(), limit) &&
            ::rename(path.c_str(), (path + ".1").c_str()) == 0)
            continue;
        WriteAll(fd.Get(), bytes);
        return;
    }
}

}  // namespace platform
