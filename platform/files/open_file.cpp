/*
 * Works on descriptors the caller keeps open: asks the size, reads the content by position and
 * duplicates the descriptor.
 */
#include "platform/files/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<std::uint64_t> File_Size(const UniqueFd& file) {
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

std::optional<std::string> Read_From_Start(const UniqueFd& file, std::size_t limit) {
    const std::optional<std::uint64_t> size = File_Size(file);
    // Checked before the buffer is allocated, so the limit also bounds memory; a size equal to the
    // limit passes.
    if (!size || *size > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(file.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        // The file became shorter after its size was taken; the resize below drops the unfilled
        // zero bytes.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

UniqueFd Duplicate(const UniqueFd& file) {
    // The close-on-exec flag is set in the same call, leaving no gap for a fork and exec in
    // another thread. Both descriptors share one file offset.
    return UniqueFd(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
}

}  // namespace platform
