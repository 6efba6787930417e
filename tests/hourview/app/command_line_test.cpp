/*
 * Checks how an argument list becomes a CommandLine, without starting the program. Parsing reports
 * a mistake as text in the error field, which stays empty on success, while WantsNoWindow looks at
 * the raw arguments. ResolvePaths is a second step on the parsed result and needs the starting
 * folder from its caller.
 */
#include "hourview/app/command_line.h"

#include <gtest/gtest.h>

namespace hourview {
namespace {

TEST(CommandLineTest, ExportTakesKindFormProfileOutputAndTemplate) {
    const CommandLine c = ParseCommandLine({"--dir", "/opt/hv", "--export", "xlsx", "--form=2", "p_pr1.txt",
                                            "-o", "out.xlsx", "--template", "t.xlsx"});
    EXPECT_EQ(c.error, "");
    EXPECT_EQ(c.dir, "/opt/hv");
    EXPECT_EQ(c.export_kind, ReportKind::Xlsx);
    EXPECT_EQ(c.form, ReportForm::Two);
    EXPECT_EQ(c.profile, "p_pr1.txt");
    EXPECT_EQ(c.output, "out.xlsx");
    EXPECT_EQ(c.template_file, "t.xlsx");
    // A bare --export=ods lacks its file and output, yet it already rules out the window: the
    // answer does not wait for a valid command.
    EXPECT_TRUE(WantsNoWindow({"--export=ods"}));
    EXPECT_TRUE(WantsNoWindow({"--help"}));
    EXPECT_FALSE(WantsNoWindow({"--open", "x.txt"}));
}

TEST(CommandLineTest, MistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } const cases[] = {
        {{"--export", "pdf", "p.txt", "-o", "x"}, "--export takes xlsx or ods, not pdf"},
        {{"--export", "ods", "--form", "3", "p.txt", "-o", "x"}, "--form takes 1 or 2, not 3"},
        {{"--export", "ods", "p.txt"}, "--export needs -o OUT"},
        {{"--export", "ods", "-o", "x"}, "--export needs exactly one PROFILE_FILE"},
        {{"--export", "ods", "a.txt", "b.txt", "-o", "x"}, "--export needs exactly one PROFILE_FILE"},
        {{"--export", "ods", "p.txt", "-o", "x", "--template", "t.xlsx"},
         "--template is for xlsx reports only"},
        {{"--export", "xlsx", "p.txt", "-o", "x", "--screenshot", "s.png"},
         "--open and --screenshot are for the window, not --export"},
        {{"p.txt"}, "a PROFILE_FILE, -o and --template go with --export; the window takes --open FILE"},
        {{"--dir"}, "--dir needs a value"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    // A failing case is labelled with its first argument, so each argument list must hold at least
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args).error, c.error) << c.args.front();
}

TEST(CommandLineTest, PathsBecomeAbsoluteAgainstTheStartingFolder) {
    CommandLine c = ParseCommandLine({"--dir", "prog", "--export", "ods", "p.txt", "-o", "/abs/out.ods"});
    // Relative paths are joined to the given folder, so prog becomes /home/op/prog, while
    // /abs/out.ods stays as it is.
    ResolvePaths(c, "/home/op");
    EXPECT_EQ(c.dir, "/home/op/prog");
    EXPECT_EQ(c.profile, "/home/op/p.txt");
    EXPECT_EQ(c.output, "/abs/out.ods");
}

}  // namespace
}  // namespace hourview
