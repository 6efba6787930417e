/*
 * Runs SQL on a SQLite handle and keeps up to 512 compiled statements, looked up by their exact
 * text. Exec finds or prepares the statement, binds the values through Bind, steps it to the end
 * and turns result cells into values through Column. A failure comes back as a code with its
 * message, and Lost separates codes that concern the file itself from the rest. A run that got its
 * statement ends with a reset, so the kept entry can be bound again.
 */
#include "dbfeeder/db/sqlite_statements.h"

#include <sqlite3.h>

namespace dbfeeder {
namespace {

// Enough for every one-minute table of a large site.
constexpr std::size_t kKeptStatements = 512;

int Bind(sqlite3_stmt* statement, int position, const SqlValue& value) {
    if (const auto* i = std::get_if<long long>(&value))
        return sqlite3_bind_int64(statement, position, *i);
    if (const auto* d = std::get_if<double>(&value))
        return sqlite3_bind_double(statement, position, *d);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long the
    // caller's string lives.
    if (const auto* s = std::get_if<std::string>(&value))
        return sqlite3_bind_text(statement, position, s->data(), static_cast<int>(s->size()),
                                 SQLITE_TRANSIENT);
    return sqlite3_bind_null(statement, position);
}

SqlValue Column(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_NULL:
            return std::monostate{};
        case SQLITE_INTEGER:
            return static_cast<long long>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        default: {
            // The text is fetched before its length: the fetch may convert the cell to UTF-8, and
            // sqlite3_column_bytes then counts the converted bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(text != nullptr ? text : "",
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
    }
}

}  // namespace

SqliteStatements::~SqliteStatements() {
    for (const auto& [sql, statement] : kept_)
        sqlite3_finalize(statement);
}

bool SqliteStatements::Lost(int code) {
    // Extended codes carry the primary one in the low byte: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
    switch (code & 0xff) {
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

// Reads the handle's latest error, so it has to run before another SQLite call on that handle
// replaces it.
SqliteStatements::Failure SqliteStatements::Fail() const {
    return {sqlite3_errcode(handle_) & 0xff, sqlite3_errmsg(handle_)};
}

std::optional<SqliteStatements::Failure> SqliteStatements::Exec(const std::string& sql,
                                                                const std::vector<SqlValue>& params,
                                                                std::vector<SqlRow>* rows) {
    sqlite3_stmt* statement = nullptr;
    if (const auto kept = kept_.find(sql); kept != kept_.end()) {
        statement = kept->second;
    } else {
        if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK)
            return Fail();
        // A full cache is emptied in one go; the new statement is not in it yet and so survives.
        if (kept_.size() >= kKeptStatements) {
            for (const auto& [text, old] : kept_)
                sqlite3_finalize(old);
            kept_.clear();
        }
        kept_.emplace(sql, statement);
    }
    std::optional<Failure> failure;
    // SQLite numbers parameters from 1, the vector from 0.
    for (std::size_t i = 0; i < params.size() && !failure; ++i)
        if (Bind(statement, static_cast<int>(i) + 1, params[i]) != SQLITE_OK)
            failure = Fail();
    while (!failure) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW) {
            // Copied out ahead of the reset below. Rows read before the failing step stay in
            // `rows`.
            failure = Fail();
            break;
        }
        if (rows) {
            SqlRow row;
            const int columns = sqlite3_column_count(statement);
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row.push_back(Column(statement, c));
            rows->push_back(std::move(row));
        }
    }
    // Ready for the next run, and no values held for it.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return failure;
}

}  // namespace dbfeeder
