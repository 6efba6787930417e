/*
 * Turns an argument list into one line of text and back. Joining quotes each argument separately;
 * splitting walks the line once, with one flag for an argument that has begun and one for an open
 * quote. Both sides treat a backslash as an escape only inside quotes.
 */
#include "platform/registry/command_line.h"

#include <utility>

namespace platform {

std::string QuoteArgument(std::string_view argument) {
    // A backslash alone needs no quotes, since SplitCommandLine takes it literally outside them:
    // C:\bin\a.exe stays as it is, while C:\my dir becomes "C:\\my dir".
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(argument);
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

std::string JoinCommandLine(const std::vector<std::string>& arguments) {
    std::string line;
    for (const std::string& argument : arguments) {
        if (!line.empty())
            line += ' ';
        line += QuoteArgument(argument);
    }
    return line;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
                current += line[++i];
            else
                current += c;
        } else if (c == ' ' || c == '\t') {
            if (in_argument)
                arguments.push_back(std::exchange(current, {}));
            in_argument = false;
        } else {
            // Set at an opening quote too, so that "" yields an empty argument; a"b c" is one
            // argument, ab c.
            in_argument = true;
            if (c == '"')
                quoted = true;
            else
                current += c;
        }
    }
    if (in_argument)
        arguments.push_back(current);
    return arguments;
}

}  // namespace platform
