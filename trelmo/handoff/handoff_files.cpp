#include "trelmo/handoff/handoff_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/codepage/cp1251.h"
#include "platform/textfile/file_error.h"
#include "platform/textfile/whole_file.h"
#include "trelmo/handoff/no_replace_rename.h"

namespace trelmo {
namespace {

std::string Failure(const std::string& what, const std::filesystem::path& path, int error) {
    return "hand-off: " + what + " " + path.string() + ": " + platform::FileErrorText(error);
}

// Appends the bytes; on failure cuts the file back to where they began (its size less what went in).
std::optional<std::string> Append_Whole(int fd, const std::filesystem::path& path, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const int error = n == 0 ? EIO : errno;
        struct stat now {};
        const bool taken_back =
            ::fstat(fd, &now) == 0 && ::ftruncate(fd, now.st_size - static_cast<off_t>(written)) == 0;
        return Failure(taken_back ? "cannot write" : "cannot write (a partial block stays in)", path, error);
    }
    return std::nullopt;
}

// Opens the working file for appending, creating it with kDataFileMode whatever the umask.
int Open_For_Append(const std::filesystem::path& path) {
    constexpr int kAppend = O_WRONLY | O_APPEND | O_CLOEXEC;
    for (;;) {
        const int fd = ::open(path.c_str(), kAppend);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int created = ::open(path.c_str(), kAppend | O_CREAT | O_EXCL, platform::kDataFileMode);
        if (created >= 0) {
            if (::fchmod(created, platform::kDataFileMode) != 0) {
                const int error = errno;
                ::close(created);
                errno = error;
                return -1;
            }
            return created;
        }
        // Another writer created it meanwhile: open that one.
        if (errno != EEXIST)
            return -1;
    }
}

// Creates the folder, readable by all and writable by the owner only, whatever the umask.
std::error_code Create_Folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), platform::kFolderMode) != 0)
        return {errno, std::system_category()};
    if (::chmod(folder.c_str(), platform::kFolderMode) != 0)
        return {errno, std::system_category()};
    return {};
}

}  // namespace

std::optional<std::string> Append_To_Working_File(const std::filesystem::path& folder,
                                                  const std::string& block) {
    // Names may be Russian; numbers and tag names are plain ASCII and need no conversion.
    const bool ascii =
        std::all_of(block.begin(), block.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string bytes = ascii ? block : platform::Utf8ToCp1251(block);

    const std::filesystem::path path = folder / kWorkingFile;
    int fd = Open_For_Append(path);
    if (fd < 0 && errno == ENOENT) {
        const std::error_code error = Create_Folder(folder);
        if (error && error.value() != EEXIST)
            return Failure("cannot create the folder", folder, error.value());
        fd = Open_For_Append(path);
    }
    if (fd < 0)
        return Failure("cannot open", path, errno);
    std::optional<std::string> failure = Append_Whole(fd, path, bytes);
    if (::close(fd) != 0 && !failure)
        failure = Failure("cannot close", path, errno);
    return failure;
}

std::optional<std::string> Publish(const std::filesystem::path& folder) {
    const std::filesystem::path from = folder / kWorkingFile;
    const int error = Rename_No_Replace(from.string(), (folder / kPublishedFile).string());
    // A published file still waiting for the loader, or no working file: nothing to publish now.
    if (error == 0 || error == EEXIST || error == ENOENT)
        return std::nullopt;
    return Failure("cannot publish", from, error);
}

}  // namespace trelmo
