#pragma once
// The program folder: settings, connection file, log, and the working directory.

#include <optional>
#include <string>

namespace dbfeeder {

// Makes `folder` absolute, enters it and returns it with a trailing "/"; empty after writing the
// reason to `error` when it cannot be entered.
std::optional<std::string> EnterProgramFolder(const std::string& folder, std::string& error);

}  // namespace dbfeeder
