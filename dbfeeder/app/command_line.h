#pragma once
// The options of `dbfeeder`.

#include <optional>
#include <string>
#include <vector>

namespace dbfeeder {

struct CommandLine {
    bool help = false;
    bool headless = false;           // no window, no message boxes: messages go to the log
    std::optional<std::string> dir;  // the program folder; the executable's folder when absent
    std::string error;               // what is wrong with the arguments; empty when nothing is
};

// The arguments after the program name; "--dir=DIR" also works.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// True when the arguments ask for no window (--headless or --help), so no display is needed.
bool WantsNoWindow(const std::vector<std::string>& args);

// A single-dash option such as "-platform": Qt's, taken off by QApplication.
bool IsQtOption(const std::string& arg);

std::string Usage();

}  // namespace dbfeeder
