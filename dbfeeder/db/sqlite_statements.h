#pragma once
// Statements with parameters run through SQLite's own interface, on the handle of Qt's SQLite
// connection: Qt's positional binding builds a placeholder name for every value it binds, which
// cost a backlog load a fifth of its time. Prepared once per text, finalized with the object,
// which must go before its connection closes.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbfeeder/db/database.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dbfeeder {

class SqliteStatements {
  public:
    struct Failure {
        int code;  // SQLite's primary result code
        std::string text;
    };

    explicit SqliteStatements(sqlite3* handle) : handle_(handle) {}
    ~SqliteStatements();
    SqliteStatements(const SqliteStatements&) = delete;
    SqliteStatements& operator=(const SqliteStatements&) = delete;

    // Runs `sql` with `params`, appending its rows to `rows` when given; empty on success.
    std::optional<Failure> Exec(const std::string& sql, const std::vector<SqlValue>& params,
                                std::vector<SqlRow>* rows);

    // A failure that means the database file itself cannot be used any more.
    static bool Lost(int code);

  private:
    Failure Fail() const;

    sqlite3* handle_;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};

}  // namespace dbfeeder
