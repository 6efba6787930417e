/*
 * Checks and enters the folder the program works in, and copies a web site into a folder that
 * lacks one. Both functions report through the returned text: nullopt means nothing went wrong,
 * which includes having nothing to copy.
 */
#include "trelmo/app/program_folder.h"

#include <system_error>

#include "platform/instance/program_folder.h"

namespace trelmo {

std::optional<std::string> Enter_Program_Folder(const std::filesystem::path& dir) {
    const std::string name = dir.string();
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error))
        return "the program folder " + name +
               " does not exist. Create it, or name another folder with --dir DIR.";
    if (const std::error_code access = platform::Folder_Access(dir))
        return "the program folder " + name + " is not writable (" + access.message() +
               "). Give this user write access to it, or name another folder with --dir DIR.";
    // Comes last because it changes the state of the whole process: a folder refused above leaves
    // the working directory as it was.
    if (const std::error_code entering = platform::Enter_Folder(dir))
        return "cannot enter the program folder " + name + " (" + entering.message() + ").";
    return std::nullopt;
}

std::optional<std::string> Give_Shipped_Site(const std::filesystem::path& dir) {
    const std::optional<std::filesystem::path> shipped =
        platform::Installed_Data_Folder(platform::Executable_Folder());
    std::error_code error;
    // Anything already named "web" in `dir`, even an empty folder, counts as a site and ends the
    // call without a message.
    if (!shipped || !std::filesystem::is_directory(*shipped / "web", error) ||
        std::filesystem::exists(dir / "web", error))
        return std::nullopt;
    std::filesystem::copy(*shipped / "web", dir / "web", std::filesystem::copy_options::recursive, error);
    if (error)
        return "cannot copy the web site " + (*shipped / "web").string() + " into " + dir.string() + ": " +
               error.message();
    return std::nullopt;
}

}  // namespace trelmo
