#include "dbfeeder/app/program_folder.h"

#include <filesystem>

namespace dbfeeder {

std::optional<std::string> EnterProgramFolder(const std::string& folder, std::string& error) {
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
    if (!failure)
        std::filesystem::current_path(absolute, failure);
    if (failure) {
        error = "cannot enter the folder " + folder + ": " + failure.message();
        return std::nullopt;
    }
    std::string path = absolute.lexically_normal().string();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

}  // namespace dbfeeder
