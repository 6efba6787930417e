#pragma once
// "--version" anywhere among a program's arguments: the program's name and the build's version.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Writes "<program> <version>" and a line end and answers true when the arguments ask for it.
bool PrintVersionIfAsked(std::string_view program, const std::vector<std::string>& args, std::ostream& out);

}  // namespace common
