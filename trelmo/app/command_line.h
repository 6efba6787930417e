#pragma once
// The options of `trelmo`.

#include <optional>
#include <string>
#include <vector>

#include "trelmo/registration/start_switches.h"

namespace trelmo {

struct CommandLine {
    bool headless = false;
    bool help = false;
    std::optional<std::string> dir;         // the program folder; the executable's folder when absent
    std::optional<std::string> screenshot;  // a folder for pictures of the window and its dialogs
    std::optional<std::string> opcua_user;  // an OPC UA user to add, its password on standard input
    StartSwitches switches;                 // "-Embedding", "/RegServer", ...
    std::string error;                      // what is wrong with the arguments; empty when nothing is
};

// The arguments after the program name: "--headless", "--dir DIR" (or "--dir=DIR"),
// "--screenshot DIR" (or "--screenshot=DIR"), "--opcua-user NAME", "--help", and the start switches anywhere
// among them.
CommandLine Parse_Command_Line(const std::vector<std::string>& args);

// The text "--help" prints.
std::string Usage();

}  // namespace trelmo
