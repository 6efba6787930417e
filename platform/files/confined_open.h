#pragma once
// Opening a file inside one folder and never outside it, whatever the path or the symbolic links
// on the way say.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace platform {

// Opens the regular file at `relative` in `folder` for reading. Every step of the resolution,
// symbolic links included, must stay inside the folder; anything else (a missing file, a folder,
// a device, a link leading out) gives nothing. The kernel checks the resolution where it can.
std::optional<UniqueFd> Open_In_Folder(const std::filesystem::path& folder, const std::string& relative);

// The same check done on the canonical path, for kernels without resolution control.
std::optional<UniqueFd> Open_In_Folder_Canonical(const std::filesystem::path& folder,
                                                 const std::string& relative);

}  // namespace platform
