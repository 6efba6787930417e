#pragma once
// The program folder: where the executable is, which folder a program works in when no --dir names
// one, whether this user may work in a folder, and making it the working directory. What each
// program says about a failure stays with the program.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

// The folder of the running executable; the working directory when that cannot be told.
std::filesystem::path Executable_Folder();

// The package's shared files, "<prefix>/share/trelmo", when the executable is installed as
// "<prefix>/bin/<program>" beside them; none in a build tree.
std::optional<std::filesystem::path> Installed_Data_Folder(const std::filesystem::path& executable_folder);

// Where the files shipped with the programs (the operator's help) are: the installed data folder,
// else the executable's folder.
std::filesystem::path Shipped_Files_Folder();

// Where an installed `program` works without --dir, its executable's folder being the system's, not
// the user's: "<program>" in the user's data folder ($XDG_DATA_HOME, else ~/.local/share). None in
// a build tree.
std::optional<std::filesystem::path> User_Program_Folder(const std::filesystem::path& executable_folder,
                                                         std::string_view program);

// The folder `program` works in without --dir: the per-user one of the running executable, made
// when it is missing (whether that worked shows when the program enters it); in a build tree the
// executable's folder.
std::filesystem::path Default_Program_Folder(std::string_view program);

// Whether this user may read, write and search `dir`.
std::error_code Folder_Access(const std::filesystem::path& dir);

// Makes `dir` the working directory.
std::error_code Enter_Folder(const std::filesystem::path& dir);

}  // namespace platform
