#pragma once
// Opening a file inside one folder and never outside it, whatever the path or the symbolic links
// on the way say.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fdwait/unique_fd.h"

namespace trelmo {

// The path inside the folder for a document path: the leading "/" dropped. Empty for a path that
// could name something outside: a ".." segment, a colon (drive letters), a backslash, a leading
// separator after the first, a control character, or no file name at all.
std::optional<std::string> Path_In_Folder(std::string_view document);

// Opens the regular file at `relative` in `folder` for reading. Every step of the resolution,
// symbolic links included, must stay inside the folder; anything else (a missing file, a folder,
// a device, a link leading out) gives nothing. The kernel checks the resolution where it can.
std::optional<platform::UniqueFd> Open_In_Folder(const std::filesystem::path& folder,
                                                 const std::string& relative);

// The same check done on the canonical path, for kernels without resolution control.
std::optional<platform::UniqueFd> Open_In_Folder_Canonical(const std::filesystem::path& folder,
                                                           const std::string& relative);

}  // namespace trelmo
