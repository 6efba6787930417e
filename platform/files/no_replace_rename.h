#pragma once
// Renaming a file only when the new name is free, without a moment in which an existing file of
// that name could be replaced.

#include <string>

namespace platform {

// How the rename is done: by the kernel's no-replace rename; by a hard link to the new name and
// removal of the old one (file systems without the former); by a test for the new name and a plain
// rename (file systems without hard links), which leaves a short window and is the last resort.
enum class RenameMethod { no_replace, link, test_then_rename };

// 0 when `from` now has the name `to`; otherwise the error number, EEXIST when `to` exists. Starts
// with `first` and moves down the list while the file system lacks the method.
int Rename_No_Replace(const std::string& from, const std::string& to,
                      RenameMethod first = RenameMethod::no_replace);

}  // namespace platform
