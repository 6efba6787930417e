#pragma once
// Command lines kept as one text (the LocalServer32 value): arguments separated by blanks, an
// argument with a blank, tab or quote in it (or an empty one) written in double quotes, inside
// which "\"" stands for a quote and "\\" for a backslash.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string QuoteArgument(std::string_view argument);
std::string JoinCommandLine(const std::vector<std::string>& arguments);
// The inverse of JoinCommandLine; an unclosed quote runs to the end of the text.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace platform
