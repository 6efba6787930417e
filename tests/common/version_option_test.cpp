/*
 * Checks the version option twice: by calling PrintVersionIfAsked with argument lists, and by
 * running the built programs through a shell and comparing their output.
 */
#include "common/version_option.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

TEST(VersionOption, AnsweredOnlyWhenAsked) {
    struct Case {
        std::vector<std::string> args;
        std::string printed;
    };
    for (const Case& c : {Case{{}, ""}, Case{{"--headless", "--dir", "x"}, ""},
                          Case{{"--version"}, "hourview " PROJECT_VERSION_TEXT "\n"},
                          Case{{"--dir", "x", "--version"}, "hourview " PROJECT_VERSION_TEXT "\n"}}) {
        std::ostringstream out;
        // The expected result follows from the expected text: an empty one means the option was
        // not given, so the call must return false and print nothing.
        EXPECT_EQ(common::PrintVersionIfAsked("hourview", c.args, out), !c.printed.empty());
        EXPECT_EQ(out.str(), c.printed);
    }
}

// The programs themselves, with no display and no program folder: --version comes first.
TEST(VersionOption, EveryProgramPrintsTheBuildsVersion) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "run through ctest, which sets TRELMO_BIN_DIR";
    for (const std::string program : {"trelmo", "dbfeeder", "hourview"}) {
        // Error output joins the same pipe, so a warning on stderr also breaks the exact
        // comparison below.
        FILE* pipe = popen((std::string(bin) + "/" + program + " --version 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 256> chunk{};
        while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
            output += chunk.data();
        // pclose returns the wait status, which is 0 only for a normal exit with code 0.
        EXPECT_EQ(pclose(pipe), 0) << program;
        EXPECT_EQ(output, program + " " PROJECT_VERSION_TEXT "\n");
    }
}

}  // namespace
