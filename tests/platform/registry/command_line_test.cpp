/*
 * Joins argument lists into one command line, splits it again and expects the same list back, then
 * feeds the splitter untidy input.
 */
#include "platform/registry/command_line.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CommandLine, QuotesOnlyWhatNeedsItAndSplitsBackToTheSameArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"/opt/trelmo/bin/trelmo"},
        {"/home/me/My Programs/trelmo", "--dir", "/srv/tre lmo"},
        {"/a/b", ""},
        {"say \"hi\"", "back\\slash", "end\\"},
        {"tab\there"},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(arguments)), arguments) << JoinCommandLine(arguments);
    // Round trips would also pass if everything were quoted, so this holds plain arguments to
    // going bare.
    EXPECT_EQ(JoinCommandLine({"/opt/t", "--dir", "/var/lib/trelmo"}), "/opt/t --dir /var/lib/trelmo");
    EXPECT_EQ(QuoteArgument("/My Programs/t"), "\"/My Programs/t\"");
}

TEST(CommandLine, SplitToleratesExtraBlanksAndAnUnclosedQuote) {
    EXPECT_EQ(SplitCommandLine("  a   b\t "), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitCommandLine("a \"b c"), (std::vector<std::string>{"a", "b c"}));
    // Quotes inside a word do not end it: x, the quoted y z and w make one argument.
    EXPECT_EQ(SplitCommandLine("x\"y z\"w"), (std::vector<std::string>{"xy zw"}));
    EXPECT_TRUE(SplitCommandLine("").empty());
}

}  // namespace
}  // namespace platform
