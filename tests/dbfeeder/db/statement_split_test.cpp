/*
 * Checks that SQL text is cut at semicolons outside quotes and that blank pieces are dropped.
 */
#include "dbfeeder/db/statement_split.h"

#include <gtest/gtest.h>

namespace dbfeeder {
namespace {

TEST(StatementSplitTest, SplitsOutsideQuotesOnly) {
    const std::vector<std::string> parts =
        SplitStatements("UPDATE J SET c='a;b' WHERE n=1;\r\nUPDATE \"J;2\" SET c='it''s';\r\n  \r\n");
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0], "UPDATE J SET c='a;b' WHERE n=1");
    // The line break after the first semicolon stays at the head of the next piece.
    EXPECT_EQ(parts[1], "\r\nUPDATE \"J;2\" SET c='it''s'");
}

TEST(StatementSplitTest, OneStatementWithoutSemicolon) {
    EXPECT_EQ(SplitStatements("SELECT 1"), std::vector<std::string>{"SELECT 1"});
    EXPECT_TRUE(SplitStatements(" ; ;").empty());
}

}  // namespace
}  // namespace dbfeeder
