#include "platform/files/confined_open.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

// Non-blocking, so a FIFO in the folder cannot hold a server thread; it has no effect on files.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

std::optional<UniqueFd> Regular_File(UniqueFd fd) {
    struct stat status {};
    if (!fd.Valid() || ::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return fd;
}

std::optional<std::string> Real_Path(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

}  // namespace

std::optional<UniqueFd> Open_In_Folder(const std::filesystem::path& folder, const std::string& relative) {
    const UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.Valid())
        return std::nullopt;
    open_how how{};
    how.flags = kOpenFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir.Get(), relative.c_str(), &how, sizeof how);
    // Older kernels, and sandboxes that filter the call, leave the check to the canonical path.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        return Open_In_Folder_Canonical(folder, relative);
    return Regular_File(UniqueFd(static_cast<int>(fd)));
}

std::optional<UniqueFd> Open_In_Folder_Canonical(const std::filesystem::path& folder,
                                                 const std::string& relative) {
    const std::optional<std::string> root = Real_Path(folder.string());
    const std::optional<std::string> target = Real_Path((folder / relative).string());
    if (!root || !target || !target->starts_with(*root + "/"))
        return std::nullopt;
    // The canonical path has no links left; one appearing since the check is not followed.
    return Regular_File(UniqueFd(::open(target->c_str(), kOpenFlags | O_NOFOLLOW)));
}

}  // namespace platform
