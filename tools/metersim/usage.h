#pragma once

#include <string_view>

namespace metersim {

// The --help text: options, configuration file, control commands and how values are made.
std::string_view UsageText();

}  // namespace metersim
