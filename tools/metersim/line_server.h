#pragma once
// Runs the endpoints until a "quit" command, SIGINT or SIGTERM.

#include <memory>
#include <vector>

#include "tools/metersim/endpoints.h"

namespace metersim {

// Blocks SIGINT and SIGTERM so that they are taken from the loop; call before anything else runs.
void BlockTerminationSignals();

void ServeLines(Simulator& sim, std::vector<std::unique_ptr<Endpoint>>& endpoints);

}  // namespace metersim
