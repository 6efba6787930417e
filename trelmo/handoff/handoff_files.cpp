#include "trelmo/handoff/handoff_files.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/codepage/cp1251.h"
#include "platform/files/append_file.h"
#include "platform/files/no_replace_rename.h"
#include "platform/textfile/file_error.h"
#include "platform/textfile/whole_file.h"

namespace trelmo {
namespace {

std::string Failure(const std::string& what, const std::filesystem::path& path, int error) {
    return "hand-off: " + what + " " + path.string() + ": " + platform::FileErrorText(error);
}

}  // namespace

std::optional<std::string> Append_To_Working_File(const std::filesystem::path& folder,
                                                  const std::string& block) {
    // Names may be Russian; numbers and tag names are plain ASCII and need no conversion.
    const bool ascii =
        std::all_of(block.begin(), block.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string bytes = ascii ? block : platform::Utf8ToCp1251(block);

    const std::filesystem::path path = folder / kWorkingFile;
    platform::UniqueFd file = platform::Open_For_Append(path, platform::kDataFileMode);
    if (!file.Valid() && errno == ENOENT) {
        // The folder is readable by all and writable by the owner only, whatever the umask.
        const std::error_code error = platform::Create_Folder(folder, platform::kFolderMode);
        if (error && error.value() != EEXIST)
            return Failure("cannot create the folder", folder, error.value());
        file = platform::Open_For_Append(path, platform::kDataFileMode);
    }
    if (!file.Valid())
        return Failure("cannot open", path, errno);
    std::optional<std::string> failure;
    if (const std::optional<platform::AppendFailure> append = platform::Append_All(file, bytes))
        failure = Failure(append->taken_back ? "cannot write" : "cannot write (a partial block stays in)", path,
                          append->error);
    if (const int error = platform::Close_Checked(file); error != 0 && !failure)
        failure = Failure("cannot close", path, error);
    return failure;
}

std::optional<std::string> Publish(const std::filesystem::path& folder) {
    const std::filesystem::path from = folder / kWorkingFile;
    const int error = platform::Rename_No_Replace(from.string(), (folder / kPublishedFile).string());
    // A published file still waiting for the loader, or no working file: nothing to publish now.
    if (error == 0 || error == EEXIST || error == ENOENT)
        return std::nullopt;
    return Failure("cannot publish", from, error);
}

}  // namespace trelmo
