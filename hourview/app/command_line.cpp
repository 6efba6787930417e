/*
 * Turns the words after the program name into a CommandLine and makes its paths absolute. Parsing
 * has two stages: the loop stores each option as it comes, and the checks of which options go
 * together follow once the list is read, so the order of options does not matter. Mistakes are
 * reported as text in `error`, not thrown. ResolvePaths belongs after a successful parse and
 * before the working directory changes.
 */
#include "hourview/app/command_line.h"

namespace hourview {

// Looks at each argument on its own, without pairing options with their values, so that the answer
// is there before a QApplication exists and a display is needed.
bool WantsNoWindow(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h" || arg == "--export" || arg.starts_with("--export="))
            return true;
    return false;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine command;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size() && command.error.empty(); ++i) {
        std::string arg = args[i];
        std::optional<std::string> inline_value;
        // Splits at the first equals sign and for long options only: "--dir=/a=b" becomes "--dir"
        // and "/a=b", while "-o=x" stays whole and ends as an unknown option.
        if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            inline_value = arg.substr(equals + 1);
            arg.resize(equals);
        }
        // Gives the inline value or else takes the next argument, moving `i` on so that the loop
        // does not read it again as a file. With nothing left it sets the error, which also ends
        // the loop.
        auto value = [&]() -> std::optional<std::string> {
            if (inline_value)
                return inline_value;
            if (i + 1 < args.size())
                return args[++i];
            command.error = arg + " needs a value";
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            command.help = true;
        } else if (arg == "--dir") {
            command.dir = value();
        } else if (arg == "--export") {
            const std::optional<std::string> kind = value();
            // An empty optional equals no text, so a missing value passes all three tests and the
            // error already set by `value` stays.
            if (kind == "xlsx")
                command.export_kind = ReportKind::Xlsx;
            else if (kind == "ods")
                command.export_kind = ReportKind::Ods;
            else if (kind)
                command.error = "--export takes xlsx or ods, not " + *kind;
        } else if (arg == "--form") {
            const std::optional<std::string> form = value();
            if (form == "1" || form == "2")
                command.form = form == "1" ? ReportForm::One : ReportForm::Two;
            else if (form)
                command.error = "--form takes 1 or 2, not " + *form;
        } else if (arg == "-o" || arg == "--output") {
            if (const std::optional<std::string> output = value())
                command.output = *output;
        } else if (arg == "--template") {
            command.template_file = value();
        } else if (arg == "--open") {
            command.open = value();
        } else if (arg == "--screenshot") {
            command.screenshot = value();
        } else if (arg.starts_with("-") && arg != "-") {
            // A lone "-" does not come here; it counts as a file name.
            command.error = "unknown option " + arg;
        } else {
            files.push_back(arg);
        }
    }
    // Help skips the checks below, so "--help" works beside an incomplete --export line.
    if (!command.error.empty() || command.help)
        return command;
    if (command.export_kind) {
        if (files.size() != 1)
            command.error = "--export needs exactly one PROFILE_FILE";
        else if (command.output.empty())
            command.error = "--export needs -o OUT";
        else if (command.template_file && *command.export_kind != ReportKind::Xlsx)
            command.error = "--template is for xlsx reports only";
        else if (command.open || command.screenshot)
            command.error = "--open and --screenshot are for the window, not --export";
        if (!files.empty())
            command.profile = files.front();
    } else if (!files.empty() || !command.output.empty() || command.template_file) {
        command.error = "a PROFILE_FILE, -o and --template go with --export; the window takes --open FILE";
    }
    return command;
}

// An absolute path replaces `cwd` when joined, so it is only normalised. In /home/u, "../r.ods"
// becomes /home/r.ods. Empty paths stay empty, so an option not given does not turn into the
// folder itself.
void ResolvePaths(CommandLine& command, const std::filesystem::path& cwd) {
    auto resolve = [&](std::string& path) {
        if (!path.empty())
            path = (cwd / path).lexically_normal().string();
    };
    for (std::optional<std::string>* option :
         {&command.dir, &command.template_file, &command.open, &command.screenshot})
        if (*option)
            resolve(**option);
    resolve(command.profile);
    resolve(command.output);
}

// --version is listed here but answered in main before parsing, so ParseCommandLine has no branch
// for it.
std::string Usage() {
    return "Usage: hourview [--dir DIR] [--open PROFILE_FILE] [--screenshot PNG]\n"
           "       hourview [--dir DIR] --export xlsx|ods --form 1|2 PROFILE_FILE -o OUT [--template FILE]\n"
           "\n"
           "Shows monthly power-profile files as hourly energy and mean power, and exports them as\n"
           "Excel (.xlsx) or Calc (.ods) reports.\n"
           "\n"
           "  --dir DIR          program folder with conf_csv.ini, templates and reports\n"
           "                     (default: the folder of the executable)\n"
           "  --export KIND      write a report without a window: xlsx or ods\n"
           "  --form N           1: the table, one row per hour; 2: days by hours, energy only\n"
           "  -o OUT             the report file to write (replaced when it exists)\n"
           "  --template FILE    xlsx template workbook; without it, form 1 and 2 use the templates\n"
           "                     of conf_csv.ini (Shablon, Shablon2), or the program's own\n"
           "                     (share/hourview/templates) when those settings are empty\n"
           "  --open FILE        show this profile file at start\n"
           "  --screenshot PNG   load the window (with --open), save a picture of it and quit\n"
           "  --help             this text\n"
           "  --version          the program's version\n"
           "\n"
           "Exit status: 0 done, 1 the report failed or the file holds no profile lines, 2 wrong arguments\n"
           "or no program folder.\n";
}

}  // namespace hourview
