/*
 * Checks the table lookup and its side effects on the loader state. A successful listing clears
 * the error count and the back-off, whether or not the table is found; a failed one raises the
 * count and sets the hold flag. A count above twenty makes the lookup reconnect before it lists.
 */
#include <gmock/gmock.h>

#include "tests/dbfeeder/core/loader_fixture.h"

namespace dbfeeder {
namespace {

using ::testing::ElementsAre;

class TableExistsTest : public LoaderFixture {
  protected:
    void SetUp() override { db.Open("Provider=SQLite;Data Source=x"); }
};

// "ti1min_M 1" loses its blank and its case and so matches "TI1MIN_m1". The blank is reported once
// per lookup, including those for other tables.
TEST_F(TableExistsTest, ComparesWithoutCaseAfterRemovingBlanks) {
    db.tables = {"ti1min_M 1", "TI"};
    state.err_count = 5;
    state.back_off = true;
    EXPECT_TRUE(TableExists(context, "TI1MIN_m1"));
    EXPECT_TRUE(TableExists(context, "ti"));
    EXPECT_FALSE(TableExists(context, "TS"));
    EXPECT_EQ(state.err_count, 0);
    EXPECT_FALSE(state.back_off);
    EXPECT_THAT(Messages(), ElementsAre("Обнаружен пробел ", "Обнаружен пробел ", "Обнаружен пробел "));
}

TEST_F(TableExistsTest, FailedListingCountsLogsAndHolds) {
    db.list_fails = true;
    state.err_count = 2;
    EXPECT_FALSE(TableExists(context, "TI"));
    // The count is raised before the message is built, so the log shows 3, not 2.
    EXPECT_EQ(state.err_count, 3);
    EXPECT_TRUE(state.hold);
    EXPECT_THAT(Messages(), ElementsAre("Ошибка получения списка таблиц. ErrCount = 3",
                                        ". Kод: 42. no listing", ".  fake"));
}

TEST_F(TableExistsTest, ReconnectsAfterMoreThanTwentyErrors) {
    db.tables = {"TI"};
    state.err_count = 21;
    EXPECT_TRUE(TableExists(context, "TI"));
    // SetUp made the first open; the second is the forced reconnection, which reuses the stored
    // connection string.
    EXPECT_EQ(db.opens, 2);
    EXPECT_EQ(db.ConnectionString(), "Provider=SQLite;Data Source=x");
    EXPECT_THAT(Messages(), ElementsAre("Cоединение прошло удачно "));
}

// A closed connection is not treated as a failed listing: the error count stays at 0.
TEST_F(TableExistsTest, ClosedConnectionFindsNothing) {
    db.tables = {"TI"};
    db.Close();
    EXPECT_FALSE(TableExists(context, "TI"));
    EXPECT_EQ(state.err_count, 0);
}

}  // namespace
}  // namespace dbfeeder
