/*
 * Checks the parsing of "key=value;" connection strings and their conversion back to text. Keys
 * are matched without regard to case, and quoting protects values that contain separators or outer
 * blanks.
 */
#include "dbfeeder/db/connection_string.h"

#include <gtest/gtest.h>

namespace dbfeeder {
namespace {

TEST(ConnectionStringTest, ReadsKeysWithoutRegardToCaseAndBlanks) {
    const ConnectionString cs = ConnectionString::Parse(
        "Provider=SQLOLEDB.1; Data Source = srv\\inst ;user id=sa;Password=\"p;w\"\"d\";Initial "
        "Catalog=Plant;");
    EXPECT_EQ(cs.Get("Provider"), "SQLOLEDB.1");
    EXPECT_EQ(cs.Get("data source"), "srv\\inst");
    EXPECT_EQ(cs.Get("User ID"), "sa");
    // Inside quotes the semicolon belongs to the value and a doubled quote stands for one:
    // "p;w""d" reads as p;w"d.
    EXPECT_EQ(cs.Get("Password"), "p;w\"d");
    EXPECT_EQ(cs.Get("Initial Catalog"), "Plant");
    EXPECT_EQ(cs.Get("Missing"), "");
}

TEST(ConnectionStringTest, TextReadsBackToTheSameValues) {
    ConnectionString cs = ConnectionString::Parse("Provider=PostgreSQL;Data Source=db:5433");
    cs.Set("password", "a;b'c");
    // The outer blanks would be trimmed on reading if Text did not quote the value.
    cs.Set("User ID", " spaced ");
    const ConnectionString back = ConnectionString::Parse(cs.Text());
    EXPECT_EQ(back.Get("Password"), "a;b'c");
    EXPECT_EQ(back.Get("User ID"), " spaced ");
    EXPECT_EQ(back.Get("Data Source"), "db:5433");
    // Pairs that were parsed keep their order and spelling, and new keys follow them.
    EXPECT_EQ(cs.Text().rfind("Provider=PostgreSQL;Data Source=db:5433;", 0), 0u);
}

TEST(ConnectionStringTest, PartsWithoutEqualsSignAreIgnored) {
    const ConnectionString cs = ConnectionString::Parse("junk;Provider=SQLite;;Data Source=x.sqlite");
    // Neither "junk" nor the gap between the two semicolons produces a pair.
    EXPECT_EQ(cs.Pairs().size(), 2u);
    EXPECT_EQ(cs.Get("Data Source"), "x.sqlite");
}

}  // namespace
}  // namespace dbfeeder
