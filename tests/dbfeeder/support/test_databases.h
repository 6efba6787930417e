#pragma once
// Databases for the loader's tests: a fresh SQLite file, or a fresh schema on the PostgreSQL test
// server that `make test` starts (TRELMO_PG_HOST, _PORT, _USER, _PASSWORD, _DATABASE). Each
// TestDatabase is empty when made and is removed when the test ends.
//
//   class MyTest : public ::testing::TestWithParam<dbfeeder::testing::DatabaseKind> {};
//   TEST_P(MyTest, Stores) {
//       dbfeeder::testing::TestDatabase fresh(GetParam());
//       if (!fresh.Available()) GTEST_SKIP() << fresh.SkipReason();
//       auto db = dbfeeder::MakeQtDatabase();
//       ASSERT_TRUE(db->Open(fresh.ConnectionString()));
//   }
//   INSTANTIATE_TEST_SUITE_P(Both, MyTest, dbfeeder::testing::AllDatabaseKinds(),
//                            dbfeeder::testing::DatabaseKindName);

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace dbfeeder::testing {

enum class DatabaseKind { Sqlite, PostgreSql };

// Qt loads its SQL drivers only inside an application object; made once per test program.
void EnsureQtApplication();

// "Provider=PostgreSQL;Data Source=host:port;User ID=...;Password=...;Initial Catalog=..." of the
// test server; empty when the environment does not name one.
std::optional<std::string> PostgreSqlServer();

class TestDatabase {
  public:
    explicit TestDatabase(DatabaseKind kind);
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    ~TestDatabase();

    DatabaseKind Kind() const { return kind_; }
    bool Available() const { return !connection_string_.empty(); }
    const std::string& SkipReason() const { return skip_reason_; }
    // The ADO string that opens this database (PostgreSQL: with "Schema=" naming the fresh schema).
    const std::string& ConnectionString() const { return connection_string_; }
    // "SQLite" or "PostgreSQL".
    std::string Provider() const;

  private:
    DatabaseKind kind_;
    testsupport::TempDir dir_;
    std::string schema_;
    std::string connection_string_;
    std::string skip_reason_;
};

inline auto AllDatabaseKinds() {
    return ::testing::Values(DatabaseKind::Sqlite, DatabaseKind::PostgreSql);
}

inline std::string DatabaseKindName(const ::testing::TestParamInfo<DatabaseKind>& info) {
    return info.param == DatabaseKind::Sqlite ? "Sqlite" : "PostgreSql";
}

}  // namespace dbfeeder::testing
