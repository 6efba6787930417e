#pragma once
// The loader's view of its database: one connection, statements with bound parameters, the lists of
// tables and columns, and the error of the last failed call. The connection string keeps the ADO
// form ("Provider=...;Data Source=...;User ID=...;Password=...;Initial Catalog=..."); the provider
// name decides the driver and the dialect (see dialect.h).

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace dbfeeder {

// NULL, an integer, a number or a text. Date-times travel as text "yyyy-MM-dd HH:mm:ss" (see
// Dialect::DateParam), so no driver shifts or reformats them.
using SqlValue = std::variant<std::monostate, long long, double, std::string>;
using SqlRow = std::vector<SqlValue>;

// The error of the last failed call: the driver's native code (E_FAIL when the connection is
// lost), its text, and the source (the driver that reported it).
struct DbError {
    long code = 0;
    std::string text;
    std::string source;
};

// Rows for one table: `table` and `columns` ("a, b, c") as a statement names them, `values` the rows
// one after another, `columns`' count of values each (`width`).
struct TableRows {
    const std::string* table;
    const std::string* columns;
    std::size_t width;
    const std::vector<SqlValue>* values;
};

// The code the loader treats as "the connection is gone".
inline constexpr long kE_FAIL = -2147467259;  // 0x80004005

class Database {
  public:
    virtual ~Database() = default;

    // Closes any open connection first. False (with LastError) when the string names no usable
    // driver or the server refuses.
    virtual bool Open(const std::string& connection_string) = 0;
    virtual void Close() = 0;
    // How a reopening gets its session with the server.
    enum class Session {
        Fresh,   // always a new one
        Pooled,  // the live one taken back, as a connection pool hands it out, when it still answers
    };
    // Closes the connection and opens it again with the same string; false (with LastError, and
    // closed) when the new connection fails.
    virtual bool Reopen(Session session) = 0;
    virtual bool IsOpen() const = 0;
    // The text after "Provider=" of the string last given to Open.
    virtual std::string Provider() const = 0;
    // The string last given to Open (it holds the password: never log it).
    virtual std::string ConnectionString() const = 0;

    // One statement with "?" placeholders bound in order. When `rows` is given, the rows of a
    // SELECT are appended to it (integers as long long, numbers as double, everything else as
    // text, NULL as monostate).
    virtual bool Exec(const std::string& sql, const std::vector<SqlValue>& params = {},
                      std::vector<SqlRow>* rows = nullptr) = 0;
    // Rows into tables, inside the caller's transaction. PostgreSQL takes them by COPY, all tables
    // in one exchange with the server, the other drivers by one prepared insert a row. On failure
    // some rows may have gone in: the caller rolls the transaction back.
    virtual bool InsertRows(const std::vector<TableRows>& tables) = 0;
    // Several statements separated by ";" (an acknowledgement file), run in order; stops at the
    // first failure.
    virtual bool ExecBatch(const std::string& statements) = 0;

    // Makes what was committed survive a power loss (SQLite commits without waiting for the disk);
    // called before a file whose rows were stored is deleted. False (with LastError) when that
    // failed; a closed connection has nothing left to sync.
    virtual bool Sync() = 0;

    virtual bool Begin() = 0;
    virtual bool Commit() = 0;
    virtual bool Rollback() = 0;

    // User tables of the connected database; empty with LastError set on failure (check
    // LastError().code or ListFailed()).
    virtual std::vector<std::string> Tables() = 0;
    // Column names of a table in table order; empty when the table does not exist.
    virtual std::vector<std::string> Columns(const std::string& table) = 0;

    // True when the last Tables() call failed (an empty database lists no tables and succeeds).
    virtual bool ListFailed() const = 0;
    virtual const DbError& LastError() const = 0;
    // The last failure was a lost or refused connection (reported with code kE_FAIL).
    virtual bool ConnectionLost() const = 0;
};

// Qt Sql: "SQLite" -> QSQLITE (Data Source = file), "PostgreSQL" -> QPSQL (Data Source =
// host[:port]), any other provider -> QODBC through unixODBC (the whole string minus Provider as
// the ODBC connection string).
std::unique_ptr<Database> MakeQtDatabase();

}  // namespace dbfeeder
