#pragma once
// The loader without a window: no message boxes, every message goes to the log; a missing
// "DB_Put.cfg" is replaced by the embedded database.

#include <string>

namespace dbfeeder {

// Runs until SIGINT or SIGTERM; the exit status.
int Run_Headless(const std::string& program_folder);

}  // namespace dbfeeder
