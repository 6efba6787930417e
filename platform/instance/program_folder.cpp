/*
 * Decides between two layouts by looking around the running executable: installed, with a shared
 * data folder beside "bin", or a build tree without one. Installed_Data_Folder makes that
 * decision, and the functions that choose the shipped-files and working folders build on it. Only
 * Default_Program_Folder creates anything, and only Enter_Folder changes the state of the process.
 */
#include "platform/instance/program_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// $HOME, else the home folder of the user's account entry.
std::filesystem::path Home_Folder() {
    // A relative or empty HOME is passed over, as it would make the result depend on the working
    // directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/";
}

// $XDG_DATA_HOME when it is an absolute path, as the XDG rules want; else ~/.local/share.
std::filesystem::path User_Data_Folder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/')
        return xdg;
    return Home_Folder() / ".local" / "share";
}

}  // namespace

std::filesystem::path Executable_Folder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Should the working directory be unavailable too, the result is an empty path.
    return error ? std::filesystem::current_path(error) : exe.parent_path();
}

std::optional<std::filesystem::path> Installed_Data_Folder(const std::filesystem::path& executable_folder) {
    const std::filesystem::path bin = executable_folder.lexically_normal();
    // "/usr/bin/" normalises with an empty last part.
    const std::filesystem::path folder = bin.has_filename() ? bin : bin.parent_path();
    if (folder.filename() != "bin")
        return std::nullopt;
    // For "/usr/bin" this gives "/usr/share/trelmo". The path is handled as text up to here; the
    // disk is first asked below.
    const std::filesystem::path data = folder.parent_path() / "share" / "trelmo";
    std::error_code error;
    if (!std::filesystem::is_directory(data, error))
        return std::nullopt;
    return data;
}

std::filesystem::path Shipped_Files_Folder() {
    const std::filesystem::path executable_folder = Executable_Folder();
    return Installed_Data_Folder(executable_folder).value_or(executable_folder);
}

std::optional<std::filesystem::path> User_Program_Folder(const std::filesystem::path& executable_folder,
                                                         std::string_view program) {
    if (!Installed_Data_Folder(executable_folder))
        return std::nullopt;
    // The program name should be relative: joining an absolute path would discard the data folder
    // in front of it.
    return User_Data_Folder() / program;
}

std::filesystem::path Default_Program_Folder(std::string_view program) {
    const std::filesystem::path executable_folder = Executable_Folder();
    const std::optional<std::filesystem::path> user_folder = User_Program_Folder(executable_folder, program);
    if (!user_folder)
        return executable_folder;
    std::error_code ignored;  // entering it says what is wrong
    std::filesystem::create_directories(*user_folder, ignored);
    return *user_folder;
}

std::error_code Folder_Access(const std::filesystem::path& dir) {
    // access judges by the real user and group, not the effective ones, and succeeds only if all
    // three rights are granted.
    if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0)
        return {errno, std::system_category()};
    return {};
}

std::error_code Enter_Folder(const std::filesystem::path& dir) {
    // This holds for the whole process: relative paths in every thread resolve against the new
    // folder from here on, as does the fallback in Executable_Folder.
    if (::chdir(dir.c_str()) != 0)
        return {errno, std::system_category()};
    return {};
}

}  // namespace platform
