#include "platform/instance/program_folder.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::filesystem::path Executable_Folder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::error_code Folder_Access(const std::filesystem::path& dir) {
    if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
        return {errno, std::system_category()};
    return {};
}

std::error_code Enter_Folder(const std::filesystem::path& dir) {
    if (::chdir(dir.c_str()) != 0)
        return {errno, std::system_category()};
    return {};
}

}  // namespace platform
