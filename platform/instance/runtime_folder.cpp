/*
 * Picks the user's runtime folder from the environment, taking only absolute paths, and falls back
 * to a per-user folder that EnsurePrivateFolder must accept.
 */
#include "platform/instance/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

bool EnsurePrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat does not follow a link, so a link fails the S_ISDIR test even when it points to a
    // folder. A folder that already existed goes through the same checks as a new one.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::optional<std::string> UserRuntimeFolder() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg == '/')
        return std::string(xdg);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp == '/') ? tmp : "/tmp";
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    folder += "/trelmo-" + std::to_string(::geteuid());
    if (!EnsurePrivateFolder(folder))
        return std::nullopt;
    return folder;
}

}  // namespace platform
