#pragma once
// Entering the program folder named by --dir: where the lists, settings and logs are.

#include <filesystem>
#include <optional>
#include <string>

namespace trelmo {

// Makes `dir` the working directory. Empty when that worked; otherwise what is wrong and what to do
// about it, for standard error.
std::optional<std::string> Enter_Program_Folder(const std::filesystem::path& dir);

}  // namespace trelmo
