#include "trelmo/app/command_line.h"

namespace trelmo {
namespace {

constexpr char kDirOption[] = "--dir";
constexpr char kDirPrefix[] = "--dir=";

}  // namespace

CommandLine Parse_Command_Line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == kDirOption) {
            if (i + 1 < args.size())
                line.dir = args[++i];
            else
                line.error = "--dir needs a folder";
        } else if (arg.starts_with(kDirPrefix)) {
            line.dir = arg.substr(sizeof kDirPrefix - 1);
        } else {
            line.error = "unknown argument \"" + arg + "\"";
        }
        if (line.dir && line.dir->empty())
            line.error = "--dir needs a folder";
    }
    return line;
}

std::string Usage() {
    return "Usage: trelmo --headless [--dir DIR]\n"
           "Polls the meters of the list in DIR and serves their values.\n"
           "\n"
           "  --headless  run without a window (for servers); stop with Ctrl-C or SIGTERM\n"
           "  --dir DIR   the program folder: meter list, settings, logs, profiles\n"
           "              (default: the folder of the executable)\n"
           "  --help      show this text\n"
           "\n"
           "Signals: SIGINT or SIGTERM save the lists and values and stop;\n"
           "SIGUSR1 asks every meter for its power profile (as the profile menu command does).\n";
}

}  // namespace trelmo
