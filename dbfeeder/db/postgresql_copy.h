#pragma once
// Many rows into one PostgreSQL table by COPY, on the libpq connection of Qt's QPSQL driver, so
// that they belong to its session and its open transaction: one round trip for a whole batch where
// prepared inserts cost one each.

#include <optional>
#include <string>
#include <vector>

#include "dbfeeder/db/database.h"

struct pg_conn;

namespace dbfeeder {

class PostgreSqlCopy {
  public:
    struct Failure {
        std::string sqlstate;  // empty when the server gave none
        std::string text;
        bool lost;  // the connection is gone
    };

    explicit PostgreSqlCopy(pg_conn* connection) : connection_(connection) {}

    // One COPY ... FROM STDIN a table, all sent as one query: the server goes from one to the next
    // without waiting for the client. Empty on success.
    std::optional<Failure> Copy(const std::vector<TableRows>& tables);

  private:
    Failure Fail(const char* text) const;
    // The text of a table's rows in COPY's format.
    static void Format(const TableRows& rows, std::string& out);
    // A table's text, then the end of its data; false when they could not be sent.
    bool Send(const std::string& text);

    pg_conn* connection_;
    // Kept between calls, so that a batch's text reuses their memory.
    std::string formatted_;  // the next table's
    std::string sending_;
};

// A value in COPY's text format: \N for NULL, numbers as they read back exactly, text with
// backslash, tab and line ends escaped.
void Append_Copy_Text(std::string& out, const SqlValue& value);

}  // namespace dbfeeder
