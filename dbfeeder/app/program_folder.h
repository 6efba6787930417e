#pragma once
// The program folder: settings, connection file, log, and the working directory.

#include <filesystem>
#include <optional>
#include <string>

namespace dbfeeder {

// Makes `folder` absolute, enters it and returns it with a trailing "/"; empty after writing the
// reason to `error` when it cannot be entered.
std::optional<std::string> EnterProgramFolder(const std::string& folder, std::string& error);

// A folder without settings yet reads the hand-off files of the trelmo working in `trelmo_folder`
// into SQLite: the per-user folders of one user's programs work together from their first start.
void StartSettingsFor(const std::string& folder, const std::filesystem::path& trelmo_folder);

}  // namespace dbfeeder
