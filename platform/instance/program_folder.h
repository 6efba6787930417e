#pragma once
// The program folder: where the executable is, whether this user may work in a folder, and making
// it the working directory. What each program says about a failure stays with the program.

#include <filesystem>
#include <system_error>

namespace platform {

// The folder of the running executable; the working directory when that cannot be told.
std::filesystem::path Executable_Folder();

// Whether this user may read, write and search `dir`.
std::error_code Folder_Access(const std::filesystem::path& dir);

// Makes `dir` the working directory.
std::error_code Enter_Folder(const std::filesystem::path& dir);

}  // namespace platform
