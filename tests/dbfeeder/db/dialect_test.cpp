/*
 * Checks how SQL details follow from the provider name and the configured database type. One table
 * lists, for each provider, its date literal and the switches for packing, trimming,
 * acknowledgements and reconnecting. Separate tests cover the column type for dates and the text
 * used for bound dates.
 */
#include "dbfeeder/db/dialect.h"

#include <gtest/gtest.h>

namespace dbfeeder {
namespace {

// Month, day, minute and second have one digit, so a missing leading zero shows up in every
// literal.
const platform::DateTime kStamp{2025, 3, 5, 14, 7, 9, 0};

struct ProviderCase {
    const char* provider;
    const char* literal;
    bool packing_literals;
    bool trim_literals;
    bool acknowledgements;
    bool reconnects;
    const char* ack_date;  // "" when dates stay as written
};

// The type is fixed to MsSqlMySql in these cases, so differences between them come from the
// provider name alone.
class DialectProviderTest : public ::testing::TestWithParam<ProviderCase> {};

TEST_P(DialectProviderTest, FollowsTheProviderName) {
    const ProviderCase& c = GetParam();
    const Dialect d(c.provider, DatabaseType::MsSqlMySql);
    EXPECT_EQ(d.DateLiteral(kStamp), c.literal);
    EXPECT_EQ(d.PackingUsesLiterals(), c.packing_literals);
    EXPECT_EQ(d.TrimUsesLiterals(), c.trim_literals);
    EXPECT_EQ(d.AcknowledgementsAllowed(), c.acknowledgements);
    EXPECT_EQ(d.ReconnectsAfterInserts(), c.reconnects);
    EXPECT_EQ(d.RewritesAcknowledgementDates(), *c.ack_date != 0);
    if (*c.ack_date) {
        // Day 14 cannot be a month, so an exchange of day and month would be noticed.
        EXPECT_EQ(d.AcknowledgementDate("14.12.2026"), c.ack_date);
    }
}

// ACE and Jet share the date format and differ only in whether acknowledgements are allowed.
INSTANTIATE_TEST_SUITE_P(
    Providers, DialectProviderTest,
    ::testing::Values(
        ProviderCase{"SQLOLEDB.1", "'20250305 14:07:09'", false, true, true, false, "20261214"},
        ProviderCase{"MSDASQL.1", "'2025.03.05 14:07:09'", true, true, true, true, ""},
        ProviderCase{"Microsoft.ACE.OLEDB.12.0", "'2025.03.05 14:07:09'", false, false, true, true, ""},
        ProviderCase{"Microsoft.Jet.OLEDB.4.0", "'2025.03.05 14:07:09'", false, false, false, true, ""},
        ProviderCase{"SQLite", "'2025-03-05 14:07:09'", false, false, true, true, "2026-12-14"},
        ProviderCase{"PostgreSQL", "'2025-03-05 14:07:09'", false, false, true, true, "2026-12-14"}));

// On SQLite the configured type decides between datetime and timestamp. PostgreSQL gets timestamp
// even when the setting says MsSqlMySql, since it has no datetime type.
TEST(DialectTest, ColumnTypeFollowsTypeDatabase) {
    EXPECT_EQ(Dialect("SQLite", DatabaseType::MsSqlMySql).DateTimeColumnType(), "datetime");
    EXPECT_EQ(Dialect("SQLite", DatabaseType::FirebirdYaffil).DateTimeColumnType(), "timestamp");
    EXPECT_EQ(Dialect("PostgreSQL", DatabaseType::PostgreSqlSqlite).DateTimeColumnType(), "timestamp");
    EXPECT_EQ(Dialect("PostgreSQL", DatabaseType::MsSqlMySql).DateTimeColumnType(), "timestamp");
    EXPECT_EQ(DatabaseTypeFromInt(2), DatabaseType::PostgreSqlSqlite);
    // A number outside the known types falls back to MsSqlMySql instead of failing.
    EXPECT_EQ(DatabaseTypeFromInt(7), DatabaseType::MsSqlMySql);
}

TEST(DialectTest, BoundDatesAreIsoTextWithoutZone) {
    EXPECT_EQ(std::get<std::string>(Dialect::DateParam(kStamp)), "2025-03-05 14:07:09");
}

}  // namespace
}  // namespace dbfeeder
