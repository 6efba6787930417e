#pragma once
// The write pass of the hand-off timer (Timer_arch_ToDB): for each meter in slot order, its block is
// appended to the working file and the working file is published if the loader has taken the last.

#include <filesystem>
#include <string>
#include <vector>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

// Writes into the folder "SQL" of `program_folder`, stamping the blocks with `now` (local time as an
// OLE date). Runs on the thread that writes the tables. Returns the failures for the error log: a
// failed publish is only reported, a failed append also ends the pass.
std::vector<std::string> Timer_arch_ToDB(const Tables& tables, const Catalogue& Params,
                                         const std::filesystem::path& program_folder, double now);

}  // namespace trelmo
