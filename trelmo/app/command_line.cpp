/*
 * Turns the argument list into a CommandLine in one pass from left to right, then checks
 * combinations of options that no single argument can show to be wrong. Option_Value serves the
 * options that take a value and advances the shared index when the value is a separate argument.
 * Problems are reported only through the error text, and the first one found ends the pass, so the
 * other fields may then be only partly filled.
 */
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
        // A name at the very end of the list yields an empty value rather than none, so it is
        // reported as a missing value and not as an unknown argument.
        if (i + 1 < args.size())
            value = args[++i];
        else
            value = "";
    } else if (arg.starts_with(name + "=")) {
        // For "--dir=/srv" the name has 5 characters, so the value starts at position 6, after the
        // equals sign. A later "=" stays in the value.
        value = arg.substr(name.size() + 1);
    }
    if (value && value->empty())
        error = name + " needs a folder";
    return value;
}

}  // namespace

CommandLine Parse_Command_Line(const std::vector<std::string>& args) {
    CommandLine line;
    // The error test stops the loop after the argument that failed, which keeps its message from
    // being replaced by one about a later argument.
    for (std::size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--headless") {
            line.headless = true;
        } else if (IsStartSwitch(arg)) {
            continue;  // read as a whole below
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (auto dir = Option_Value(args, i, "--dir", line.error)) {
            // A repeated option replaces the earlier value, so the last one counts.
            line.dir = std::move(dir);
        } else if (auto pictures = Option_Value(args, i, "--screenshot", line.error)) {
            line.screenshot = std::move(pictures);
        } else if (auto user = Option_Value(args, i, "--opcua-user", line.error)) {
            // Option_Value has already set its folder message for an empty value; this puts the
            // fitting one in its place.
            if (user->empty())
                line.error = "--opcua-user needs a user name";
            line.opcua_user = std::move(user);
        } else {
            line.error = "unknown argument \"" + arg + "\"";
        }
    }
    // Must come before the checks below, because the screenshot check asks for the start mode.
    line.switches = ParseStartSwitches(args);
    if (line.error.empty() && line.headless && line.screenshot)
        line.error = "--screenshot needs the window: leave out --headless";
    // Anything but Standalone means a start switch was given. An earlier error is kept, as in the
    // check above.
    if (line.error.empty() && line.screenshot && line.switches.Mode() != StartMode::Standalone)
        line.error = "--screenshot takes no start switch";
    return line;
}

std::string Usage() {
    return "Usage: trelmo [--headless] [--dir DIR] [-RegServer | -UnregServer | -Embedding]\n"
           "       trelmo [--dir DIR] --opcua-user NAME < password\n"
           "Polls the meters of the list in DIR and serves their values, to OPC clients as\n"
           "\"Trelmo.OPCServer\" too. Without --headless the operator window runs in the notification\n"
           "area (on the screen when the desktop has none). One server runs per user.\n"
           "\n"
           "  --headless        run without a window (for servers); stop with Ctrl-C or SIGTERM\n"
           "  --dir DIR         the program folder: meter list, settings, logs, profiles\n"
           "                    (default: the folder of the executable)\n"
           "  --screenshot DIR  save pictures of the main window and the meter and modem dialogs\n"
           "                    as PNG files in DIR, then end (polling is not started)\n"
           "  --opcua-user NAME add the OPC UA user NAME (or give it a new password), the password\n"
           "                    read from standard input, to DIR/opcua_users, and end\n"
           "  --help            show this text\n"
           "  --version         show the program's version\n"
           "  -RegServer        register the OPC server (started with the --headless and --dir given\n"
           "                    here) in the registry file $TRELMO_REGISTRY, else\n"
           "                    ~/.config/trelmo/registry, and end\n"
           "  -UnregServer      remove that registration and end\n"
           "  -Embedding        started for an OPC client: end when the last client has gone\n"
           "                    (\"/\" in place of \"-\" and any letter case are accepted;\n"
           "                    -Automation is -Embedding, -RegServerPerUser is -RegServer)\n"
           "\n"
           "Signals: SIGINT or SIGTERM save the lists and values and stop;\n"
           "SIGUSR1 asks every meter for its power profile (as the profile menu command does).\n";
}

}  // namespace trelmo
