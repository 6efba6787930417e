/*
 * Checks that SqlName either returns a name ready to be put into SQL or refuses it with an empty
 * optional. A table of cases covers the quote marks of several databases and the use without
 * quotes; a separate test covers folding to lower case.
 */
#include "dbfeeder/db/sql_name.h"

#include <gtest/gtest.h>

namespace dbfeeder {
namespace {

struct NameCase {
    const char* open;
    const char* close;
    const char* name;
    const char* quoted;  // nullptr when refused
};

class SqlNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SqlNameTest, QuotesOrRefuses) {
    const NameCase& c = GetParam();
    const std::optional<std::string> quoted = SqlName(c.open, c.close).Quote(c.name);
    if (c.quoted) {
        ASSERT_TRUE(quoted) << c.name;
        EXPECT_EQ(*quoted, c.quoted);
    } else {
        // The text after the check is evaluated only when the check fails, that is when quoted
        // holds a value, so the empty optional is not dereferenced.
        EXPECT_FALSE(quoted) << c.name << " -> " << *quoted;
    }
}

// PostgreSQL: quoted names in the case unquoted SQL folds to; only A..Z change, as the server folds.
TEST(SqlNameFolded, QuotedNamesInLowerCase) {
    const SqlName folded("\"", "\"", true);
    EXPECT_EQ(folded.Quote("TI1min_M1"), "\"ti1min_m1\"");
    EXPECT_EQ(folded.Quote("TI1min_Счётчик"), "\"ti1min_Счётчик\"");
    EXPECT_EQ(folded.Quote("JOURNAL1"), "\"journal1\"");
    // Folding does not loosen the rule: a name holding the quote mark is still refused.
    EXPECT_FALSE(folded.Quote("P\"sum"));
    // Without quotes the server folds by itself: the text stays as written.
    EXPECT_EQ(SqlName("", "", true).Quote("TI1min_M1"), "TI1min_M1");
}

// A name with the closing mark in it is refused, not escaped by doubling. Between quotes a space
// is allowed; without them a space, semicolon or quote mark is refused, while Cyrillic letters
// pass. Empty names and line breaks fail even between brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlNameTest,
    ::testing::Values(NameCase{"[", "]", "TI1min_X", "[TI1min_X]"},
                      NameCase{"[", "]", "TI1min_Подстанция 1", "[TI1min_Подстанция 1]"},
                      NameCase{"[", "]", "a]; DROP TABLE TI; --", nullptr},
                      NameCase{"\"", "\"", "Psum", "\"Psum\""}, NameCase{"\"", "\"", "P\"sum", nullptr},
                      NameCase{"`", "`", "x`y", nullptr},
                      NameCase{"", "", "TI1min_Meter_7", "TI1min_Meter_7"},
                      NameCase{"", "", "TI1min_Счётчик", "TI1min_Счётчик"}, NameCase{"", "", "M 1", nullptr},
                      NameCase{"", "", "x;DELETE FROM TI", nullptr}, NameCase{"", "", "a\"b", nullptr},
                      NameCase{"[", "]", "", nullptr}, NameCase{"[", "]", "line\nbreak", nullptr}));

}  // namespace
}  // namespace dbfeeder
