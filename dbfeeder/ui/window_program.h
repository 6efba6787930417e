#pragma once
// The loader with its window (QApplication made by the caller).

#include <string>

namespace dbfeeder {

// Runs until "Выход", SIGINT or SIGTERM; the exit status.
int Run_Window(const std::string& program_folder);

}  // namespace dbfeeder
