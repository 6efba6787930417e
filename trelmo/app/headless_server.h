#pragma once
// The polling server without a window, on the Qt event loop of the calling (main) thread.

#include <filesystem>

namespace trelmo {

// Starts up in `program_dir`, runs the timers and serves the polling threads and OPC clients until
// SIGINT or SIGTERM (or, `embedded`, until the last client has gone), then runs the exit saves and
// joins every thread. Needs the application object; returns the exit status.
int Run_Headless(const std::filesystem::path& program_dir, bool embedded);

}  // namespace trelmo
