#pragma once
// Temporary files that atomic saves of ended processes left behind ("<name>.tmp.<pid>.<n>").

#include <string>
#include <vector>

namespace platform {

// Removes from `folder` (not its subfolders) every temporary file of an atomic save whose process
// no longer runs, or is this process: call it before this process saves anything, since a process
// that ended may have had the same number. Returns the names removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& folder);

}  // namespace platform
