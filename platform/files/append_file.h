#pragma once
// Appending whole blocks to a file that another process takes away by renaming it: a block goes
// in whole or not at all where the file system lets us take it back.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/fdwait/unique_fd.h"

namespace platform {

// Opens `path` for appending, creating it with `mode` whatever the umask; invalid, with errno set,
// on failure.
UniqueFd Open_For_Append(const std::filesystem::path& path, mode_t mode);

struct AppendFailure {
    int error = 0;
    bool taken_back = false;  // the file is cut back to its size before the block
};

// Appends all of `bytes`; on failure cuts the file back to where they began.
std::optional<AppendFailure> Append_All(const UniqueFd& file, std::string_view bytes);

// Closes the file; 0, or the error number of a close that failed (data may not have reached it).
int Close_Checked(UniqueFd& file);

// Creates the folder with `mode` whatever the umask.
std::error_code Create_Folder(const std::filesystem::path& folder, mode_t mode);

}  // namespace platform
