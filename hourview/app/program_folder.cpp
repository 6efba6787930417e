/*
 * Finds the folder of the running program and switches the process to a chosen one; relative paths
 * mean something else after the switch.
 */
#include "hourview/app/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace hourview {

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current directory stands in for the program's folder.
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::optional<std::string> EnterProgramFolder(const std::filesystem::path& dir) {
    if (::chdir(dir.c_str()) != 0)
        return "cannot enter the program folder " + dir.string() + " (" + std::strerror(errno) +
               "); name another one with --dir DIR";
    return std::nullopt;
}

}  // namespace hourview
