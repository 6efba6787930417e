#pragma once
// The line-based control language (see usage.cpp): one command per line, answered by zero or more
// lines and then "ok" or "error: <reason>".

#include <string>
#include <string_view>

#include "tools/metersim/simulator.h"

namespace metersim {

std::string RunControlLine(Simulator& sim, std::string_view line);

}  // namespace metersim
