#pragma once
// The options of `hourview`.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hourview/report/report_kind.h"

namespace hourview {

struct CommandLine {
    bool help = false;
    std::optional<std::string> dir;  // the program folder; the executable's folder when absent
    // A report without a window: --export xlsx|ods --form 1|2 PROFILE_FILE -o OUT [--template FILE].
    std::optional<ReportKind> export_kind;
    ReportForm form = ReportForm::One;
    std::string profile;
    std::string output;
    std::optional<std::string> template_file;
    // The window: a profile to show at start, and a picture of the window to save instead of running.
    std::optional<std::string> open;
    std::optional<std::string> screenshot;
    std::string error;  // what is wrong with the arguments; empty when nothing is
};

// True when the arguments ask for no window (--export or --help), so no display is needed.
bool WantsNoWindow(const std::vector<std::string>& args);

// The arguments after the program name; options also as "--name=value".
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Makes every path of the command line absolute against `cwd`, before the program enters its folder.
void ResolvePaths(CommandLine& command, const std::filesystem::path& cwd);

// The text "--help" prints.
std::string Usage();

}  // namespace hourview
