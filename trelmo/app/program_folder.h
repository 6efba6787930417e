#pragma once
// Entering the program folder named by --dir: where the lists, settings and logs are; giving a
// fresh per-user folder the shipped web site.

#include <filesystem>
#include <optional>
#include <string>

namespace trelmo {

// Makes `dir` the working directory. Empty when that worked; otherwise what is wrong and what to do
// about it, for standard error.
std::optional<std::string> Enter_Program_Folder(const std::filesystem::path& dir);

// An installed trelmo's folder without a "web" folder gets a copy of the site shipped with the
// package, as the service's start does for its own folder; a build tree and a folder with a site
// are left alone. What went wrong, for standard error, or empty.
std::optional<std::string> Give_Shipped_Site(const std::filesystem::path& dir);

}  // namespace trelmo
