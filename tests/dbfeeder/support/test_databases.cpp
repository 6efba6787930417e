/*
 * Gives each test a database of its own and removes it afterwards. SQLite gets a file path in a
 * temporary folder; PostgreSQL gets a new schema, created and later dropped over short-lived admin
 * connections. If no server is named or it refuses, the connection string stays empty and a skip
 * reason is set instead.
 */
#include "tests/dbfeeder/support/test_databases.h"

#include <unistd.h>
#include <QCoreApplication>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>

#include "dbfeeder/db/database.h"

namespace dbfeeder::testing {
namespace {

std::string Env(const char* name) {
    // getenv returns null for an unset variable, which std::string must not receive; unset and
    // empty therefore look the same to callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The process id separates test programs running side by side, the counter separates databases
// within one program: process 4711 might get "t4711_1_80213".
std::string NewSchemaName() {
    static std::atomic<int> count{0};
    std::random_device random;
    return "t" + std::to_string(::getpid()) + "_" + std::to_string(++count) + "_" +
           std::to_string(random() % 100000);
}

}  // namespace

void EnsureQtApplication() {
    // Static, because the application object keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "dbfeeder_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);  // lives for the whole test program
}

std::optional<std::string> PostgreSqlServer() {
    const std::string host = Env("TRELMO_PG_HOST");
    if (host.empty())
        return std::nullopt;
    const std::string port = Env("TRELMO_PG_PORT");
    return "Provider=PostgreSQL;Data Source=" + host + (port.empty() ? "" : ":" + port) +
           ";User ID=" + Env("TRELMO_PG_USER") + ";Password=" + Env("TRELMO_PG_PASSWORD") +
           ";Initial Catalog=" + Env("TRELMO_PG_DATABASE");
}

TestDatabase::TestDatabase(DatabaseKind kind) : kind_(kind) {
    EnsureQtApplication();
    if (kind == DatabaseKind::Sqlite) {
        connection_string_ = "Provider=SQLite;Data Source=" + dir_.File("test.sqlite");
        return;
    }
    const std::optional<std::string> server = PostgreSqlServer();
    if (!server) {
        skip_reason_ = "no PostgreSQL test server (TRELMO_PG_HOST is unset; `make test` starts one)";
        return;
    }
    const std::unique_ptr<Database> admin = MakeQtDatabase();
    schema_ = NewSchemaName();
    if (!admin->Open(*server) || !admin->Exec("CREATE SCHEMA " + schema_)) {
        ADD_FAILURE() << "cannot prepare a schema on the PostgreSQL test server: " << admin->LastError().text;
        skip_reason_ = "PostgreSQL test server refused";
        // An empty name tells the destructor that there is nothing to drop.
        schema_.clear();
        return;
    }
    connection_string_ = *server + ";Schema=" + schema_;
}

TestDatabase::~TestDatabase() {
    if (schema_.empty())
        return;
    const std::unique_ptr<Database> admin = MakeQtDatabase();
    // CASCADE reports dropped objects as notices; the raised level keeps them out of the test
    // output.
    if (admin->Open(*PostgreSqlServer()) && admin->Exec("SET client_min_messages TO warning"))
        admin->Exec("DROP SCHEMA " + schema_ + " CASCADE");
}

std::string TestDatabase::Provider() const {
    return kind_ == DatabaseKind::Sqlite ? "SQLite" : "PostgreSQL";
}

}  // namespace dbfeeder::testing
