/*
 * Opens or creates a file in append mode, writes whole blocks to it and closes it with the outcome
 * checked; it also creates folders. Opening and creating are separate steps, so the mode is forced
 * only on a file made here, while an existing one keeps its own.
 */
#include "platform/files/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

UniqueFd Open_For_Append(const std::filesystem::path& path, mode_t mode) {
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
    for (;;) {
        UniqueFd existing(::open(path.c_str(), kAppend));
        if (existing.Valid() || errno != ENOENT)
            return existing;
        // O_EXCL makes the call fail with EEXIST if another process got there first, and the loop
        // then goes back to the plain open.
        UniqueFd created(::open(path.c_str(), kAppend | O_CREAT | O_EXCL, mode));
        if (created.Valid()) {
            if (::fchmod(created.Get(), mode) != 0) {
                // Closing the descriptor may overwrite errno, which the caller reads for the
                // cause.
                const int error = errno;
                created.Reset();
                errno = error;
            }
            return created;
        }
        // Another writer created it meanwhile: open that one.
        if (errno != EEXIST)
            return created;
    }
}

std::optional<AppendFailure> Append_All(const UniqueFd& file, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n == 0 ? EIO : errno;
        struct stat now {};
        // If 30 of 50 bytes reached a file of 100, fstat reports 130 and the cut restores 100.
        const bool taken_back = ::fstat(file.Get(), &now) == 0 &&
                                ::ftruncate(file.Get(), now.st_size - static_cast<off_t>(written)) == 0;
        return AppendFailure{error, taken_back};
    }
    return std::nullopt;
}

int Close_Checked(UniqueFd& file) {
    const int fd = file.Release();
    return ::close(fd) == 0 ? 0 : errno;
}

std::error_code Create_Folder(const std::filesystem::path& folder, mode_t mode) {
    if (::mkdir(folder.c_str(), mode) != 0)
        return {errno, std::system_category()};
    // mkdir filters the mode through the umask, chmod does not; a folder that already exists
    // returned EEXIST above, its mode untouched.
    if (::chmod(folder.c_str(), mode) != 0)
        return {errno, std::system_category()};
    return {};
}

}  // namespace platform
