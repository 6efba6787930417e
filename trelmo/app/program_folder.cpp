/*
 * Locates the executable through Linux's /proc and moves the whole process into a chosen folder,
 * once that folder has passed its checks.
 */
#include "trelmo/app/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace trelmo {

std::filesystem::path Executable_Folder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link falls back to the current directory, through the overload that reports
    // errors instead of throwing.
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::optional<std::string> Enter_Program_Folder(const std::filesystem::path& dir) {
    const std::string name = dir.string();
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        return "the program folder " + name +
               " does not exist. Create it, or name another folder with --dir DIR.";
    // Creating files in a directory takes write and search rights together; search alone is enough
    // to enter it.
    if (::access(name.c_str(), R_OK | W_OK | X_OK) != 0)
        return "the program folder " + name + " is not writable (" + std::strerror(errno) +
               "). Give this user write access to it, or name another folder with --dir DIR.";
    if (::chdir(name.c_str()) != 0)
        return "cannot enter the program folder " + name + " (" + std::strerror(errno) + ").";
    return std::nullopt;
}

}  // namespace trelmo
