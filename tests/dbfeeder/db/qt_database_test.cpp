/*
 * Runs the Qt-backed Database against real databases and checks the behaviour that has to be the
 * same on each kind. The QtDatabaseTest fixture opens a fresh database per test and skips the test
 * when that kind is not available; the tests then send SQL through Exec, ExecBatch or InsertRows
 * and read the result back as typed values. A second theme is telling a refused statement, which
 * leaves the connection open, from a lost connection, which reports kE_FAIL. The plain tests at
 * the end open their own connections, for SQLite's log file, refused openings and a session ended
 * by the server.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dbfeeder/db/connection_string.h"
#include "dbfeeder/db/database.h"
#include "dbfeeder/db/dialect.h"
#include "tests/dbfeeder/support/test_databases.h"

namespace dbfeeder {
namespace {

using testing::DatabaseKind;
using testing::TestDatabase;

// The lambda takes unsigned char because std::tolower is undefined for negative values, which the
// bytes of Cyrillic UTF-8 text are where char is signed.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> Lower(std::vector<std::string> names) {
    for (std::string& name : names)
        name = Lower(name);
    return names;
}

class QtDatabaseTest : public ::testing::TestWithParam<DatabaseKind> {
  protected:
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can rely
    // on an open connection.
    void SetUp() override {
        if (!fresh_.Available())
            GTEST_SKIP() << fresh_.SkipReason();
        ASSERT_TRUE(db_->Open(fresh_.ConnectionString())) << db_->LastError().text;
    }

    // Built from the provider of db_ at the time of the call, so one test body gets the SQL that
    // fits the database it runs on.
    Dialect SqlDialect() const { return Dialect(db_->Provider(), DatabaseType::FirebirdYaffil); }

    // Declared before db_ and therefore destroyed after it: the connection object is gone before
    // the test database it was using.
    TestDatabase fresh_{GetParam()};
    std::unique_ptr<Database> db_ = MakeQtDatabase();
};

TEST_P(QtDatabaseTest, KnowsItsProviderAndListsNoTablesWhenEmpty) {
    EXPECT_EQ(db_->Provider(), fresh_.Provider());
    EXPECT_TRUE(db_->IsOpen());
    EXPECT_TRUE(db_->Tables().empty());
    // An empty list is also what a failed listing returns, as on a closed connection; ListFailed
    // tells the two apart.
    EXPECT_FALSE(db_->ListFailed());
}

TEST_P(QtDatabaseTest, BoundValuesReadBackUnchanged) {
    const std::string type = SqlDialect().DateTimeColumnType();
    ASSERT_TRUE(db_->Exec("CREATE TABLE TI1min_M1 (DTa " + type +
                          ", Psum Decimal(15,2), Ia Decimal(15,2), Note char(20))"))
        << db_->LastError().text;
    const platform::DateTime stamp{2025, 3, 5, 14, 7, 0, 0};
    // std::monostate stands for NULL and must come back as monostate, not as zero or an empty
    // text.
    ASSERT_TRUE(db_->Exec("INSERT INTO TI1min_M1 (DTa, Psum, Ia, Note) VALUES (?, ?, ?, ?)",
                          {Dialect::DateParam(stamp), 230.45, std::monostate{}, std::string("Подстанция")}))
        << db_->LastError().text;

    std::vector<SqlRow> rows;
    ASSERT_TRUE(db_->Exec("SELECT DTa, Psum, Ia, Note FROM TI1min_M1", {}, &rows)) << db_->LastError().text;
    ASSERT_EQ(rows.size(), 1u);
    // No "T", no shift to UTC: the text that went in comes out.
    EXPECT_EQ(std::get<std::string>(rows[0][0]), "2025-03-05 14:07:00");
    EXPECT_DOUBLE_EQ(std::get<double>(rows[0][1]), 230.45);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][2]));
    // PostgreSQL pads char(20) with blanks and SQLite does not, so only the start is compared. The
    // ten Cyrillic letters take two bytes each in UTF-8, which makes exactly the 20 bytes cut out
    // here.
    EXPECT_EQ(std::get<std::string>(rows[0][3]).substr(0, 20).find("Подстанция"), 0u);
}

TEST_P(QtDatabaseTest, DatesCompareAsBoundTextAndAsLiterals) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE T (DTa " + SqlDialect().DateTimeColumnType() + ", v Decimal(15,2))"));
    for (int minute : {0, 10, 20, 30, 40})
        ASSERT_TRUE(db_->Exec("INSERT INTO T (DTa, v) VALUES (?, ?)",
                              {Dialect::DateParam({2025, 12, 31, 23, minute, 0, 0}), double(minute)}));
    // Both ends belong to the range: minutes 0, 10, 20 and 30 match, giving 60 / 4 = 15 over 4
    // rows. Losing the row at the upper end would give 10 over 3, and letting in minute 40 would
    // give 20 over 5.
    const platform::DateTime begin{2025, 12, 31, 23, 0, 0, 0}, end{2025, 12, 31, 23, 30, 0, 0};

    std::vector<SqlRow> bound, literal;
    ASSERT_TRUE(db_->Exec("SELECT AVG(v), COUNT(*) FROM T WHERE DTa >= ? AND DTa <= ?",
                          {Dialect::DateParam(begin), Dialect::DateParam(end)}, &bound))
        << db_->LastError().text;
    ASSERT_TRUE(db_->Exec("SELECT AVG(v), COUNT(*) FROM T WHERE DTa >= " + SqlDialect().DateLiteral(begin) +
                              " AND DTa <= " + SqlDialect().DateLiteral(end),
                          {}, &literal))
        << db_->LastError().text;
    // One set of expectations serves both queries, so a literal and a bound text must select the
    // same rows. The types matter too: std::get throws if AVG is not a double or COUNT not a long
    // long.
    for (const auto& rows : {bound, literal}) {
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(std::get<double>(rows[0][0]), 15.0);
        EXPECT_EQ(std::get<long long>(rows[0][1]), 4);
    }

    std::vector<SqlRow> oldest;
    ASSERT_TRUE(db_->Exec("SELECT MIN(DTa) FROM T", {}, &oldest));
    // The result of MIN has no declared column type in SQLite, yet it must read back in the same
    // text form as the column itself.
    EXPECT_EQ(std::get<std::string>(oldest.at(0).at(0)), "2025-12-31 23:00:00");
}

TEST_P(QtDatabaseTest, ListsTablesAndColumnsInOrder) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE TI1min_A (DTa timestamp, Psum Decimal(15,2))"));
    ASSERT_TRUE(
        db_->Exec("CREATE TABLE A_2025 (Time_begin timestamp, Time_end timestamp, Psum Decimal(15,2))"));
    ASSERT_TRUE(db_->Exec("ALTER TABLE TI1min_A ADD Ua Decimal(15,2)"));
    // PostgreSQL folds unquoted names to lower case and SQLite keeps them as written, so names are
    // compared in lower case. The tables are sorted first because their order is not part of the
    // check.
    std::vector<std::string> tables = Lower(db_->Tables());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"a_2025", "ti1min_a"}));
    // Not sorted, unlike the tables: the columns must come in table order, with the one added by
    // ALTER TABLE last.
    EXPECT_EQ(Lower(db_->Columns("TI1min_A")), (std::vector<std::string>{"dta", "psum", "ua"}));
    EXPECT_TRUE(db_->Columns("Missing").empty());
}

TEST_P(QtDatabaseTest, FailedStatementKeepsTheConnection) {
    EXPECT_FALSE(db_->Exec("INSERT INTO Missing (x) VALUES (?)", {1LL}));
    EXPECT_FALSE(db_->LastError().text.empty());
    // kE_FAIL is the code the tests of lost connections expect, so an ordinary SQL error must
    // carry a different one.
    EXPECT_NE(db_->LastError().code, kE_FAIL);
    EXPECT_FALSE(db_->ConnectionLost());
    EXPECT_TRUE(db_->IsOpen());
    EXPECT_TRUE(db_->Exec("SELECT 1"));
}

TEST_P(QtDatabaseTest, BatchRunsEveryStatementAndStopsAtTheFirstFailure) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE J (nomzap integer, comment char(64))"));
    // The semicolon inside 'a;b' must not end the statement, and the line break after the last
    // semicolon must not count as a further, failing statement.
    EXPECT_TRUE(db_->ExecBatch("INSERT INTO J VALUES (1, 'a;b');\r\nINSERT INTO J VALUES (2, 'c');\r\n"));
    // Row 3 is written before the missing table stops the batch, and row 5 is not reached. No
    // transaction surrounds the batch, so row 3 stays and the query below finds 1, 2 and 3.
    EXPECT_FALSE(db_->ExecBatch(
        "INSERT INTO J VALUES (3, 'd'); INSERT INTO Nowhere VALUES (4); INSERT INTO J VALUES (5, 'e')"));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db_->Exec("SELECT nomzap FROM J ORDER BY nomzap", {}, &rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::get<long long>(rows[2][0]), 3);
}

TEST_P(QtDatabaseTest, RollbackDiscards) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE R (n integer)"));
    ASSERT_TRUE(db_->Begin());
    ASSERT_TRUE(db_->Exec("INSERT INTO R VALUES (1)"));
    ASSERT_TRUE(db_->Rollback());
    // A second transaction on the same connection shows that the rollback ended the first one; of
    // the two rows only 2 is committed.
    ASSERT_TRUE(db_->Begin());
    ASSERT_TRUE(db_->Exec("INSERT INTO R VALUES (2)"));
    ASSERT_TRUE(db_->Commit());
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db_->Exec("SELECT n FROM R", {}, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<long long>(rows[0][0]), 2);
}

TEST_P(QtDatabaseTest, ClosedConnectionFailsAsLost) {
    db_->Close();
    EXPECT_FALSE(db_->IsOpen());
    EXPECT_FALSE(db_->Exec("SELECT 1"));
    // Here the failure is a lost connection, in contrast to a refused statement, after which
    // ConnectionLost stays false.
    EXPECT_TRUE(db_->ConnectionLost());
    EXPECT_EQ(db_->LastError().code, kE_FAIL);
    EXPECT_TRUE(db_->Tables().empty());
    EXPECT_TRUE(db_->ListFailed());
    // The connection string is still known after Close, so the object can be opened again from its
    // own copy.
    ASSERT_TRUE(db_->Open(db_->ConnectionString()));
    EXPECT_TRUE(db_->Exec("SELECT 1"));
    EXPECT_FALSE(db_->ConnectionLost());
}

// Statements are prepared once per connection: they must follow a rollback, an altered, dropped or
// recreated table, and a reconnection.
TEST_P(QtDatabaseTest, PreparedStatementsFollowRollbacksSchemaChangesAndReopening) {
    const std::string insert = "INSERT INTO P (n) VALUES (?)";
    // The query has a bound value as well, so reading is put through the same schema changes as
    // the insert.
    const auto numbers = [this] {
        std::vector<SqlRow> rows;
        EXPECT_TRUE(db_->Exec("SELECT n FROM P WHERE n >= ? ORDER BY n", {0LL}, &rows))
            << db_->LastError().text;
        std::vector<long long> out;
        for (const SqlRow& row : rows)
            out.push_back(std::get<long long>(row.at(0)));
        return out;
    };
    ASSERT_TRUE(db_->Exec("CREATE TABLE P (n integer)"));
    ASSERT_TRUE(db_->Begin());
    ASSERT_TRUE(db_->Exec(insert, {1LL}));
    ASSERT_TRUE(db_->Rollback());
    // Row 1 is undone, but the same statement text, first used inside the transaction that was
    // rolled back, must still run.
    EXPECT_TRUE(db_->Exec(insert, {2LL})) << db_->LastError().text;
    ASSERT_TRUE(db_->Exec("ALTER TABLE P ADD COLUMN m integer")) << db_->LastError().text;
    EXPECT_TRUE(db_->Exec(insert, {3LL})) << db_->LastError().text;
    EXPECT_EQ(numbers(), (std::vector<long long>{2, 3}));

    ASSERT_TRUE(db_->Exec("DROP TABLE P")) << db_->LastError().text;
    // With the table gone the insert has to fail, and that failure must not stick to the text: the
    // same insert works again once the table is recreated.
    EXPECT_FALSE(db_->Exec(insert, {4LL}));
    ASSERT_TRUE(db_->Exec("CREATE TABLE P (n integer)")) << db_->LastError().text;
    EXPECT_TRUE(db_->Exec(insert, {5LL})) << db_->LastError().text;
    // Prepared statements on PostgreSQL end with their session, so after a fresh session the
    // insert must be prepared anew and not looked up under an old name.
    ASSERT_TRUE(db_->Reopen(Database::Session::Fresh)) << db_->LastError().text;
    EXPECT_TRUE(db_->Exec(insert, {6LL})) << db_->LastError().text;
    EXPECT_EQ(numbers(), (std::vector<long long>{5, 6}));
}

// A statement the database refuses is a failure of that statement: the connection stays.
TEST_P(QtDatabaseTest, ARefusedRowLeavesTheConnectionOpen) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE U (n integer PRIMARY KEY)"));
    ASSERT_TRUE(db_->Exec("INSERT INTO U (n) VALUES (?)", {1LL})) << db_->LastError().text;
    EXPECT_FALSE(db_->Exec("INSERT INTO U (n) VALUES (?)", {1LL}));
    // SQLite writes UNIQUE in capitals and PostgreSQL in small letters, hence the lower-cased
    // search.
    EXPECT_NE(Lower(db_->LastError().text).find("unique"), std::string::npos) << db_->LastError().text;
    EXPECT_FALSE(db_->ConnectionLost());
    EXPECT_TRUE(db_->IsOpen());
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db_->Exec("SELECT n FROM U WHERE n > ?", {0LL}, &rows)) << db_->LastError().text;
    EXPECT_EQ(rows, (std::vector<SqlRow>{{1LL}}));
}

// Rows sent in one go (COPY on PostgreSQL) read back as the same rows inserted one by one with
// bound values: numbers that round either way at two decimals, NULL, texts COPY must escape.
TEST_P(QtDatabaseTest, InsertedRowsReadBackAsRowsBoundOneByOne) {
    const std::string type = SqlDialect().DateTimeColumnType();
    for (const char* table : {"Bound", "Copied", "Other"})
        ASSERT_TRUE(db_->Exec(std::string("CREATE TABLE ") + table + " (DTa " + type +
                              ", Psum Decimal(15,2), Note varchar(20))"))
            << db_->LastError().text;
    // Each row has its own trap. 1.005 and -0.125 lie at a rounding edge, 1e-7 may be printed with
    // an exponent, and 1234567890123.45 fills all 15 digits of the column. The text \N is COPY's
    // own mark for NULL and must stay a text, while an empty string must not turn into NULL.
    const std::vector<SqlRow> wanted = {
        {Dialect::DateParam({2025, 3, 5, 14, 7, 0, 0}), 230.45, std::string("a\tb")},
        {Dialect::DateParam({2025, 3, 5, 14, 8, 0, 0}), 1.005, std::string("back\\slash")},
        {Dialect::DateParam({2025, 3, 5, 14, 9, 0, 0}), std::monostate{}, std::string("line\nend\r")},
        {Dialect::DateParam({2025, 3, 5, 14, 10, 0, 0}), -0.125, std::monostate{}},
        {Dialect::DateParam({2025, 3, 5, 14, 11, 0, 0}), 1234567890123.45, std::string("\\N")},
        {Dialect::DateParam({2025, 3, 5, 14, 12, 0, 0}), 1e-7, std::string("Подстанция")},
        {Dialect::DateParam({2025, 3, 5, 14, 13, 0, 0}), 12LL, std::string("")},
        {Dialect::DateParam({2025, 3, 5, 14, 14, 0, 0}), -12.5, std::string("x")},
        {Dialect::DateParam({2025, 3, 5, 14, 15, 0, 0}), 0.07, std::string("y")},
    };
    // InsertRows takes the rows as one flat list and the column count beside it: 9 rows of 3
    // columns make 27 values, row after row.
    std::vector<SqlValue> values;
    for (const SqlRow& row : wanted) {
        ASSERT_TRUE(db_->Exec("INSERT INTO Bound (DTa, Psum, Note) VALUES (?, ?, ?)", row))
            << db_->LastError().text;
        values.insert(values.end(), row.begin(), row.end());
    }
    const std::string copied = "Copied", other = "Other", columns = "DTa, Psum, Note";
    ASSERT_TRUE(db_->Begin());
    // The table name, column list and values are passed by pointer, so they must outlive the call.
    // Two tables in one call show that the end of one does not disturb the next.
    ASSERT_TRUE(db_->InsertRows({{&copied, &columns, 3, &values}, {&other, &columns, 3, &values}}))
        << db_->LastError().text;
    ASSERT_TRUE(db_->Commit());

    const auto read = [this](const std::string& table) {
        std::vector<SqlRow> rows;
        EXPECT_TRUE(db_->Exec("SELECT DTa, Psum, Note FROM " + table + " ORDER BY DTa", {}, &rows))
            << db_->LastError().text;
        return rows;
    };
    // The rows read from Bound are the yardstick, not the wanted ones: the database rounds to two
    // decimals, so 1e-7 does not read back as it was given.
    const std::vector<SqlRow> bound = read("Bound");
    ASSERT_EQ(bound.size(), wanted.size());
    EXPECT_EQ(read("Copied"), bound);
    EXPECT_EQ(read("Other"), bound);
}

// A refused batch leaves the connection usable: the transaction is rolled back and nothing stays.
TEST_P(QtDatabaseTest, RefusedRowsAreRolledBackAndTheConnectionGoesOn) {
    ASSERT_TRUE(db_->Exec("CREATE TABLE Kept (n integer)")) << db_->LastError().text;
    const std::string kept = "Kept", missing = "Missing", columns = "n";
    const std::vector<SqlValue> values = {1LL, 2LL};
    ASSERT_TRUE(db_->Begin());
    // The first table exists and could take its two rows; the second does not, and that fails the
    // whole call. The count of 0 after the rollback shows that nothing of the first part stayed.
    EXPECT_FALSE(db_->InsertRows({{&kept, &columns, 1, &values}, {&missing, &columns, 1, &values}}));
    EXPECT_FALSE(db_->LastError().text.empty());
    EXPECT_TRUE(db_->IsOpen());
    ASSERT_TRUE(db_->Rollback()) << db_->LastError().text;
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db_->Exec("SELECT COUNT(*) FROM Kept", {}, &rows)) << db_->LastError().text;
    EXPECT_EQ(rows, (std::vector<SqlRow>{{0LL}}));
}

// A pooled reopening keeps a session that answers and replaces one the server has ended.
TEST_P(QtDatabaseTest, PooledReopeningKeepsOnlyASessionThatAnswers) {
    if (GetParam() != DatabaseKind::PostgreSql)
        GTEST_SKIP() << "an SQLite file has no session to lose";
    // Each PostgreSQL session has its own server process, so an equal process id means the same
    // session. -1 marks a failed query and is no process id.
    const auto backend = [this] {
        std::vector<SqlRow> rows;
        EXPECT_TRUE(db_->Exec("SELECT pg_backend_pid()", {}, &rows)) << db_->LastError().text;
        return rows.empty() ? -1 : std::get<long long>(rows.at(0).at(0));
    };
    const long long first = backend();
    ASSERT_TRUE(db_->Reopen(Database::Session::Pooled));
    EXPECT_EQ(backend(), first);
    ASSERT_TRUE(db_->Reopen(Database::Session::Fresh));
    const long long second = backend();
    EXPECT_NE(second, first);

    const std::unique_ptr<Database> admin = MakeQtDatabase();
    ASSERT_TRUE(admin->Open(fresh_.ConnectionString())) << admin->LastError().text;
    // The session is ended from a second connection, so db_ gets no word of it before the next
    // reopening.
    ASSERT_TRUE(admin->Exec("SELECT pg_terminate_backend(?)", {second})) << admin->LastError().text;
    ASSERT_TRUE(db_->Reopen(Database::Session::Pooled)) << db_->LastError().text;
    const long long third = backend();
    EXPECT_NE(third, second);
    // Checked besides the difference from second, because a failed query gives -1, which would
    // pass that comparison too.
    EXPECT_NE(third, -1);
}

INSTANTIATE_TEST_SUITE_P(Both, QtDatabaseTest, testing::AllDatabaseKinds(), testing::DatabaseKindName);

// SQLite commits into its write-ahead log without waiting for the disk; Sync must leave every
// committed row in the database file itself, the copy that outlives a lost log.
TEST(QtDatabaseSqliteTest, SyncPutsCommittedRowsIntoTheDatabaseFile) {
    TestDatabase fresh(DatabaseKind::Sqlite);
    const std::unique_ptr<Database> db = MakeQtDatabase();
    ASSERT_TRUE(db->Open(fresh.ConnectionString()));
    std::vector<SqlRow> mode;
    ASSERT_TRUE(db->Exec("PRAGMA journal_mode", {}, &mode));
    // The premise of the test: without the write-ahead log, committed rows would be in the
    // database file even if Sync did nothing.
    EXPECT_EQ(std::get<std::string>(mode.at(0).at(0)), "wal");
    ASSERT_TRUE(db->Exec("CREATE TABLE S (n integer)"));
    ASSERT_TRUE(db->Begin());
    for (long long n = 0; n < 50; ++n)
        ASSERT_TRUE(db->Exec("INSERT INTO S (n) VALUES (?)", {n}));
    ASSERT_TRUE(db->Commit());
    ASSERT_TRUE(db->Reopen(Database::Session::Fresh));
    // Called after a reopening, so it must also cover rows committed by an earlier session.
    ASSERT_TRUE(db->Sync()) << db->LastError().text;

    const std::string file = ConnectionString::Parse(fresh.ConnectionString()).Get("Data Source");
    const std::string copy = file + ".copy";
    // Only the main file is copied, not the log beside it, so rows still waiting in the log would
    // be missing from the count below.
    std::filesystem::copy_file(file, copy);
    const std::unique_ptr<Database> alone = MakeQtDatabase();
    ASSERT_TRUE(alone->Open("Provider=SQLite;Data Source=" + copy));
    std::vector<SqlRow> rows;
    ASSERT_TRUE(alone->Exec("SELECT COUNT(*) FROM S", {}, &rows)) << alone->LastError().text;
    EXPECT_EQ(std::get<long long>(rows.at(0).at(0)), 50);
}

TEST(QtDatabaseOpenTest, RefusedOpenIsLost) {
    testing::EnsureQtApplication();
    const std::unique_ptr<Database> db = MakeQtDatabase();
    // SQLite creates a missing file but not a missing folder, so this opening is sure to fail.
    EXPECT_FALSE(db->Open("Provider=SQLite;Data Source=/nonexistent-folder/x/db.sqlite"));
    EXPECT_FALSE(db->IsOpen());
    EXPECT_EQ(db->LastError().code, kE_FAIL);
    EXPECT_TRUE(db->ConnectionLost());
    // The provider is known from the connection string even though no connection came about.
    EXPECT_EQ(db->Provider(), "SQLite");
}

TEST(QtDatabaseOpenTest, WrongPasswordIsRefused) {
    const std::optional<std::string> server = testing::PostgreSqlServer();
    if (!server)
        GTEST_SKIP() << "no PostgreSQL test server (TRELMO_PG_HOST is unset)";
    const std::unique_ptr<Database> db = MakeQtDatabase();
    EXPECT_FALSE(db->Open(*server + ";Password=wrong-password"));
    EXPECT_TRUE(db->ConnectionLost());
    // The error text must not repeat the password given in the connection string.
    EXPECT_EQ(db->LastError().text.find("wrong-password"), std::string::npos);
}

TEST(QtDatabaseOpenTest, ServerDroppingTheSessionClosesTheConnection) {
    TestDatabase fresh(DatabaseKind::PostgreSql);
    if (!fresh.Available())
        GTEST_SKIP() << fresh.SkipReason();
    const std::unique_ptr<Database> db = MakeQtDatabase();
    const std::unique_ptr<Database> admin = MakeQtDatabase();
    ASSERT_TRUE(db->Open(fresh.ConnectionString()));
    ASSERT_TRUE(admin->Open(fresh.ConnectionString()));
    std::vector<SqlRow> pid;
    ASSERT_TRUE(db->Exec("SELECT pg_backend_pid()", {}, &pid));
    ASSERT_TRUE(admin->Exec("SELECT pg_terminate_backend(?)", {std::get<long long>(pid.at(0).at(0))}));

    // The client learns of the ended session only through its next statement. That one fails, and
    // the object then reports itself closed, unlike after a refused statement.
    EXPECT_FALSE(db->Exec("SELECT 1"));
    EXPECT_TRUE(db->ConnectionLost());
    EXPECT_EQ(db->LastError().code, kE_FAIL);
    EXPECT_FALSE(db->IsOpen());
    ASSERT_TRUE(db->Open(db->ConnectionString()));
    EXPECT_TRUE(db->Exec("SELECT 1"));
}

TEST(QtDatabaseOpenTest, ProviderWithoutDriverSettingsGoesToOdbc) {
    testing::EnsureQtApplication();
    const std::unique_ptr<Database> db = MakeQtDatabase();
    EXPECT_FALSE(db->Open("Provider=SQLOLEDB.1;Data Source=no-such-dsn;User ID=sa;Password=x"));
    // The provider's name is kept as it was written, although the opening failed.
    EXPECT_EQ(db->Provider(), "SQLOLEDB.1");
    EXPECT_TRUE(db->ConnectionLost());
}

}  // namespace
}  // namespace dbfeeder
