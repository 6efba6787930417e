#pragma once
// The files handed to the loader in the folder "SQL": blocks are appended to the working file
// "TI.TI$", which is renamed to the published "TI.TI2" whenever the loader has taken the last one.

#include <filesystem>
#include <optional>
#include <string>

namespace trelmo {

inline constexpr char kHandoffFolder[] = "SQL";
inline constexpr char kWorkingFile[] = "TI.TI$";
inline constexpr char kPublishedFile[] = "TI.TI2";

// Appends a block (UTF-8 text) in Windows-1251 to the working file in `folder`, creating the folder
// and the file when missing. Empty when done; otherwise what failed. A failed write takes the
// partial block back out, so the file only ever holds whole blocks.
std::optional<std::string> Append_To_Working_File(const std::filesystem::path& folder,
                                                  const std::string& block);

// Renames the working file to the published one when no published file exists; never replaces one,
// even one that appears meanwhile. Empty when published or when there is nothing to do (a published
// file exists or there is no working file); otherwise what failed.
std::optional<std::string> Publish(const std::filesystem::path& folder);

}  // namespace trelmo
