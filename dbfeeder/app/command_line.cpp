#include "dbfeeder/app/command_line.h"

#include <algorithm>

namespace dbfeeder {

// Stops at the first bad argument, keeping what was set before it. A repeated --dir overrides the
// earlier one.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine command;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            command.help = true;
        } else if (arg == "--headless") {
            command.headless = true;
        } else if (arg == "--dir") {
            if (i + 1 >= args.size()) {
                command.error = "--dir needs a folder";
                break;
            }
            // Takes the next argument whatever it looks like: "--dir --headless" names a folder
            // "--headless".
            command.dir = args[++i];
        } else if (arg.rfind("--dir=", 0) == 0) {
            command.dir = arg.substr(6);
        } else {
            command.error = "unknown argument: " + arg;
            break;
        }
    }
    // Catches "--dir=" and an empty argument after --dir; an absent --dir leaves the field unset
    // and is no error.
    if (command.dir && command.dir->empty())
        command.error = "--dir needs a folder";
    return command;
}

bool WantsNoWindow(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return arg == "--headless" || arg == "--help" || arg == "-h";
    });
}

// True for single-dash options such as "-style"; false for "-", "-h" and anything starting with
// "--".
bool IsQtOption(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg[1] != '-' && arg != "-h";
}

std::string Usage() {
    return "Usage: dbfeeder [--headless] [--dir DIR]\n"
           "Loads the value, journal and acknowledgement files of an input folder into a SQL database.\n"
           "\n"
           "  --dir DIR    program folder: cnf.ini, DB_Put.cfg, error_log.log (default: the executable's "
           "folder)\n"
           "  --headless   no window and no message boxes; messages go to DIR/error_log.log;\n"
           "               a missing DB_Put.cfg gets the embedded SQLite database DIR/dbfeeder.sqlite\n"
           "  --help       this text\n"
           "  --version    the program's version\n"
           "\n"
           "SIGINT and SIGTERM end the program cleanly.\n";
}

}  // namespace dbfeeder
