#pragma once
// `hourview --export`: one report written to a file, no window.

#include <filesystem>
#include <ostream>

#include "hourview/app/command_line.h"

namespace hourview {

// Reads the profile file with the captions of the program folder's settings and writes the report,
// an xlsx one from the template of the settings or, when they name none, from the program's own in
// `templates_folder`.
// Returns the exit status: 0 written, 1 failed (the reason goes to `errors`), also for a file with no
// profile lines. Lines left out as unreadable are counted on `errors` either way.
int RunExport(const CommandLine& command, const std::filesystem::path& program_folder,
              const std::filesystem::path& templates_folder, std::ostream& errors);

}  // namespace hourview
