#pragma once
// The program folder: settings, templates and reports, and the working directory.

#include <filesystem>
#include <optional>
#include <string>

namespace hourview {

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

// Makes `dir` the working directory. Empty when that worked; otherwise what is wrong, for the operator.
std::optional<std::string> EnterProgramFolder(const std::filesystem::path& dir);

}  // namespace hourview
