#pragma once
// The program folder: where the lists, settings and logs are, and the working directory.

#include <filesystem>
#include <optional>
#include <string>

namespace trelmo {

// The folder of the running executable.
std::filesystem::path Executable_Folder();

// Makes `dir` the working directory. Empty when that worked; otherwise what is wrong and what to do
// about it, for standard error.
std::optional<std::string> Enter_Program_Folder(const std::filesystem::path& dir);

}  // namespace trelmo
