#include "trelmo/app/command_line.h"

#include <utility>

namespace trelmo {
namespace {

// "--name VALUE" or "--name=VALUE" at args[i] (i moves past a separate value). Empty when args[i]
// is another option; an error when the value is missing or empty.
std::optional<std::string> Option_Value(const std::vector<std::string>& args, std::size_t& i,
                                        const std::string& name, std::string& error) {
    const std::string& arg = args[i];
    std::optional<std::string> value;
    if (arg == name) {
        if (i + 1 < args.size())
            value = args[++i];
        else
            value = "";
    } else if (arg.starts_with(name + "=")) {
        value = arg.substr(name.size() + 1);
    }
    if (value && value->empty())
        error = name + " needs a folder";
    return value;
}

}  // namespace

CommandLine Parse_Command_Line(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--headless") {
            line.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (auto dir = Option_Value(args, i, "--dir", line.error)) {
            line.dir = std::move(dir);
        } else if (auto pictures = Option_Value(args, i, "--screenshot", line.error)) {
            line.screenshot = std::move(pictures);
        } else {
            line.error = "unknown argument \"" + arg + "\"";
        }
    }
    if (line.error.empty() && line.headless && line.screenshot)
        line.error = "--screenshot needs the window: leave out --headless";
    return line;
}

std::string Usage() {
    return "Usage: trelmo [--headless] [--dir DIR]\n"
           "Polls the meters of the list in DIR and serves their values. Without --headless the\n"
           "operator window runs in the notification area (on the screen when the desktop has none).\n"
           "\n"
           "  --headless        run without a window (for servers); stop with Ctrl-C or SIGTERM\n"
           "  --dir DIR         the program folder: meter list, settings, logs, profiles\n"
           "                    (default: the folder of the executable)\n"
           "  --screenshot DIR  save pictures of the main window and the meter and modem dialogs\n"
           "                    as PNG files in DIR, then end (polling is not started)\n"
           "  --help            show this text\n"
           "\n"
           "Signals: SIGINT or SIGTERM save the lists and values and stop;\n"
           "SIGUSR1 asks every meter for its power profile (as the profile menu command does).\n";
}

}  // namespace trelmo
