#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <atomic>
#include <memory>
#include <unordered_map>

#include "dbfeeder/db/connection_string.h"
#include "dbfeeder/db/database.h"
#include "dbfeeder/db/host_port.h"
#include "dbfeeder/db/postgresql_copy.h"
#include "dbfeeder/db/sql_name.h"
#include "dbfeeder/db/sqlite_statements.h"
#include "dbfeeder/db/statement_split.h"

namespace dbfeeder {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Where the driver's own key differs, the ADO keys are carried over to it.
QString OdbcConnectionString(const ConnectionString& ado) {
    ConnectionString odbc = ado;
    odbc.Remove("Provider");
    const auto rename = [&](const char* from, const char* to) {
        if (const std::string value = odbc.Get(from); !value.empty()) {
            odbc.Remove(from);
            odbc.Set(to, value);
        }
    };
    if (odbc.Get("DSN").empty() && odbc.Get("Driver").empty())
        rename("Data Source", "DSN");
    rename("User ID", "UID");
    rename("Password", "PWD");
    rename("Initial Catalog", "DATABASE");
    return Q(odbc.Text());
}

// Identifiers of PostgreSQL's search path: only plain names may reach the server's options.
bool PlainName(const std::string& name) {
    return SqlName("", "").Accepts(name);
}

SqlValue FromVariant(const QVariant& value) {
    if (value.isNull())
        return std::monostate{};
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return static_cast<long long>(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        default:
            return value.toString().toStdString();
    }
}

QVariant ToVariant(const SqlValue& value) {
    if (const auto* i = std::get_if<long long>(&value))
        return QVariant(static_cast<qlonglong>(*i));
    if (const auto* d = std::get_if<double>(&value))
        return QVariant(*d);
    if (const auto* s = std::get_if<std::string>(&value))
        return QVariant(Q(*s));
    return QVariant(QMetaType(QMetaType::QString));
}

class QtDatabase : public Database {
  public:
    ~QtDatabase() override { Drop(); }

    bool Open(const std::string& connection_string) override {
        Drop();
        return Connect(connection_string);
    }

    // The new connection is made before the old one goes: SQLite then keeps its shared log index
    // (no reading back of the whole log) and leaves the log to the next checkpoint instead of
    // copying it into the file, with a disk sync, at every reconnection.
    bool Reopen(Session session) override {
        if (session == Session::Pooled && Answers())
            return true;
        QSqlDatabase old_db = db_;
        const QString old_name = name_;
        const bool had = added_;
        Forget_Statements();
        db_ = QSqlDatabase();
        added_ = false;
        const bool ok = Connect(connection_string_);
        if (had)
            Forget(old_db, old_name);
        return ok;
    }

    void Close() override {
        Forget_Statements();
        if (added_)
            db_.close();
    }

    bool IsOpen() const override { return added_ && db_.isOpen(); }
    std::string Provider() const override { return provider_; }
    std::string ConnectionString() const override { return connection_string_; }

    bool Exec(const std::string& sql, const std::vector<SqlValue>& params,
              std::vector<SqlRow>* rows) override {
        if (!Say())
            return Fail(kE_FAIL, "Connection is closed");
        if (params.empty()) {
            QSqlQuery query = NewQuery();
            return Finish(query, query.exec(Q(sql)), rows);
        }
        if (sqlite_)
            return Exec_Sqlite(sql, params, rows);
        if (const auto kept = statements_.find(sql); kept != statements_.end()) {
            QSqlQuery& query = *kept->second;
            if (Run(query, params))
                return Finish_Kept(sql, query, rows);
            // SQLite reports any failed run of a kept statement as a lost connection, where a fresh
            // prepare names the fault (a table dropped meanwhile); a failed statement changed
            // nothing there, so it runs once more below. Other servers' errors stand.
            const QSqlError error = query.lastError();
            statements_.erase(kept);
            if (driver_ != "QSQLITE") {
                Remember(error, false);
                return false;
            }
        }
        auto query = std::make_unique<QSqlQuery>(NewQuery());
        if (!query->prepare(Q(sql)) || !Run(*query, params))
            return Finish(*query, false, nullptr);
        if (statements_.size() >= kCachedStatements)
            statements_.clear();
        QSqlQuery& kept = *statements_.emplace(sql, std::move(query)).first->second;
        return Finish_Kept(sql, kept, rows);
    }

    bool InsertRows(const std::vector<TableRows>& tables) override {
        if (!Say())
            return Fail(kE_FAIL, "Connection is closed");
        if (copy_) {
            const std::optional<PostgreSqlCopy::Failure> failure = copy_->Copy(tables);
            if (failure)
                Record(failure->sqlstate, failure->text, failure->lost, false);
            return !failure;
        }
        // One prepared insert a row: the statement every driver takes, and the one a block
        // stored on its own runs.
        for (const TableRows& rows : tables) {
            std::string sql = "INSERT INTO " + *rows.table + " (" + *rows.columns + ") VALUES (?";
            for (std::size_t i = 1; i < rows.width; ++i)
                sql += ", ?";
            sql += ")";
            const std::vector<SqlValue>& values = *rows.values;
            std::vector<SqlValue> row(rows.width);
            for (std::size_t first = 0; first + rows.width <= values.size(); first += rows.width) {
                std::copy(values.begin() + static_cast<std::ptrdiff_t>(first),
                          values.begin() + static_cast<std::ptrdiff_t>(first + rows.width), row.begin());
                if (!Exec(sql, row, nullptr))
                    return false;
            }
        }
        return true;
    }

    bool ExecBatch(const std::string& statements) override {
        for (const std::string& statement : SplitStatements(statements))
            if (!Exec(statement, {}, nullptr))
                return false;
        return true;
    }

    // Other servers' commits are durable; a closed SQLite connection copied its log into the file
    // when it closed.
    bool Sync() override {
        if (driver_ != "QSQLITE" || !IsOpen())
            return true;
        QSqlQuery query = NewQuery();
        return Finish(query, query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")), nullptr);
    }

    bool Begin() override { return Check(Say() && db_.transaction()); }
    bool Commit() override { return Check(Say() && db_.commit()); }
    bool Rollback() override { return Check(Say() && db_.rollback()); }

    std::vector<std::string> Tables() override {
        list_failed_ = true;
        std::vector<std::string> names;
        if (!Say()) {
            Fail(kE_FAIL, "Connection is closed");
            return names;
        }
        if (driver_ == "QPSQL") {
            std::vector<SqlRow> rows;
            if (!Exec(
                    "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                    "AND table_type = 'BASE TABLE' ORDER BY table_name",
                    {}, &rows))
                return names;
            for (const SqlRow& row : rows)
                names.push_back(std::get<std::string>(row.at(0)));
        } else {
            const QStringList tables = db_.tables(QSql::Tables);
            if (db_.lastError().isValid()) {
                Remember(db_.lastError(), false);
                return names;
            }
            for (const QString& table : tables)
                names.push_back(table.toStdString());
        }
        list_failed_ = false;
        return names;
    }

    std::vector<std::string> Columns(const std::string& table) override {
        std::vector<std::string> names;
        if (!Say())
            return names;
        if (driver_ == "QPSQL") {
            // Unquoted names are folded to lower case by the server: an exact match first, then
            // one without regard to case. The catalogue itself answers in a fraction of the time
            // information_schema takes, which a backlog of new meters asks once per table.
            for (const char* match : {"c.relname = ?", "lower(c.relname) = lower(?)"}) {
                std::vector<SqlRow> rows;
                if (!Exec(std::string(
                              "SELECT a.attname::text FROM pg_catalog.pg_attribute a JOIN "
                              "pg_catalog.pg_class c "
                              "ON c.oid = a.attrelid WHERE c.relnamespace = (SELECT oid FROM "
                              "pg_catalog.pg_namespace WHERE nspname = current_schema()) AND c.relkind IN "
                              "('r', 'v', 'f', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND ") +
                              match + " ORDER BY c.oid, a.attnum",
                          {table}, &rows))
                    return names;
                for (const SqlRow& row : rows)
                    names.push_back(std::get<std::string>(row.at(0)));
                if (!names.empty())
                    break;
            }
            return names;
        }
        const QSqlRecord record = db_.record(Q(table));
        for (int i = 0; i < record.count(); ++i)
            names.push_back(record.fieldName(i).toStdString());
        return names;
    }

    bool ListFailed() const override { return list_failed_; }
    const DbError& LastError() const override { return error_; }
    bool ConnectionLost() const override { return lost_; }

  private:
    bool Connect(const std::string& connection_string) {
        name_ = QStringLiteral("dbfeeder_%1").arg(++counter_);
        just_asked_ = false;
        connection_string_ = connection_string;
        const dbfeeder::ConnectionString ado = dbfeeder::ConnectionString::Parse(connection_string);
        provider_ = ado.Get("Provider");
        driver_ = provider_ == "SQLite" ? "QSQLITE" : provider_ == "PostgreSQL" ? "QPSQL" : "QODBC";
        if (!QSqlDatabase::isDriverAvailable(Q(driver_)))
            return Fail(kE_FAIL, "Driver not loaded: " + driver_);
        db_ = QSqlDatabase::addDatabase(Q(driver_), name_);
        added_ = true;
        if (driver_ == "QSQLITE") {
            db_.setDatabaseName(Q(ado.Get("Data Source")));
        } else if (driver_ == "QPSQL") {
            if (!ConfigurePostgreSql(ado))
                return false;
        } else {
            db_.setDatabaseName(OdbcConnectionString(ado));
        }
        if (!db_.open()) {
            Remember(db_.lastError(), true);
            return false;
        }
        if (driver_ == "QSQLITE") {
            ConfigureSqlite();
            const QVariant handle = db_.driver()->handle();
            if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
                if (sqlite3* native = *static_cast<sqlite3* const*>(handle.constData()))
                    sqlite_ = std::make_unique<SqliteStatements>(native);
        } else if (driver_ == "QPSQL") {
            const QVariant handle = db_.driver()->handle();
            // The type's name as Qt 6 spells it, or its typedef.
            if (handle.isValid() &&
                (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
                if (pg_conn* native = *static_cast<pg_conn* const*>(handle.constData()))
                    copy_ = std::make_unique<PostgreSqlCopy>(native);
        }
        error_ = {};
        lost_ = false;
        return true;
    }

    // The session still answers: an SQLite file always does; a server is asked, unless it answered
    // the same question with nothing said to it since (reopenings one after another).
    bool Answers() {
        if (!IsOpen())
            return false;
        if (driver_ == "QSQLITE" || just_asked_)
            return true;
        QSqlQuery query = NewQuery();
        just_asked_ = query.exec(QStringLiteral("SELECT 1"));
        return just_asked_;
    }

    // Something else goes to the server, so the next reopening asks again; whether it is open.
    bool Say() {
        just_asked_ = false;
        return IsOpen();
    }

    QSqlQuery NewQuery() const {
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        return query;
    }

    bool Exec_Sqlite(const std::string& sql, const std::vector<SqlValue>& params, std::vector<SqlRow>* rows) {
        const std::optional<SqliteStatements::Failure> failure = sqlite_->Exec(sql, params, rows);
        if (!failure)
            return true;
        error_ = {failure->code, failure->text, "dbfeeder " + driver_};
        lost_ = SqliteStatements::Lost(failure->code);
        if (lost_) {
            error_.code = kE_FAIL;
            Forget_Statements();
            db_.close();
        }
        return false;
    }

    // Prepared statements belong to the connection: they go before it closes.
    void Forget_Statements() {
        statements_.clear();
        sqlite_.reset();
        copy_.reset();
    }

    static bool Run(QSqlQuery& query, const std::vector<SqlValue>& params) {
        for (std::size_t i = 0; i < params.size(); ++i)
            query.bindValue(static_cast<int>(i), ToVariant(params[i]));
        return query.exec();
    }

    // Reads the rows of a kept statement and readies it for its next run; one that failed is
    // prepared afresh next time.
    bool Finish_Kept(const std::string& sql, QSqlQuery& query, std::vector<SqlRow>* rows) {
        if (Finish(query, true, rows)) {
            query.finish();
            return true;
        }
        if (const auto failed = statements_.find(sql); failed != statements_.end())
            statements_.erase(failed);
        return false;
    }

    // Reads the rows of an executed query into `rows` (when given); false with LastError set when
    // it or the reading failed.
    bool Finish(QSqlQuery& query, bool ok, std::vector<SqlRow>* rows) {
        if (ok && rows) {
            while (query.next()) {
                const QSqlRecord record = query.record();
                SqlRow row;
                row.reserve(record.count());
                for (int i = 0; i < record.count(); ++i)
                    row.push_back(FromVariant(query.value(i)));
                rows->push_back(std::move(row));
            }
            ok = !query.lastError().isValid();
        }
        if (!ok)
            Remember(query.lastError(), false);
        return ok;
    }

    // Write-ahead log with normal syncing: a commit appends to the log without waiting for the disk.
    // Sync makes the log durable before a stored file is deleted; a power loss can take the commits
    // since then, never the database. Where the log cannot be had (a read-only file, a busy
    // database), the default journal and its full syncing stay.
    void ConfigureSqlite() {
        QSqlQuery query = NewQuery();
        const bool wal = query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && query.next() &&
                         query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0;
        query.finish();
        if (wal)
            query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }

    bool ConfigurePostgreSql(const dbfeeder::ConnectionString& ado) {
        const std::optional<HostPort> server = SplitHostPort(ado.Get("Data Source"));
        if (!server)
            return Fail(kE_FAIL, "Bad port in Data Source");
        db_.setHostName(Q(server->host));
        if (server->port > 0)
            db_.setPort(server->port);
        db_.setUserName(Q(ado.Get("User ID")));
        db_.setPassword(Q(ado.Get("Password")));
        db_.setDatabaseName(Q(ado.Get("Initial Catalog")));
        // A dead server must not hold the cycle for minutes.
        QString options = QStringLiteral("connect_timeout=5");
        if (const std::string schema = ado.Get("Schema"); !schema.empty()) {
            if (!PlainName(schema))
                return Fail(kE_FAIL, "Bad schema name");
            options += QStringLiteral(";options='-csearch_path=%1'").arg(Q(schema));
        }
        db_.setConnectOptions(options);
        return true;
    }

    // Forgets the Qt connection so that a new Open may use another driver.
    void Drop() {
        if (!added_)
            return;
        Forget_Statements();
        Forget(db_, name_);
        added_ = false;
    }

    static void Forget(QSqlDatabase& db, const QString& name) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    bool Check(bool ok) {
        if (!ok) {
            if (added_ && db_.lastError().isValid())
                Remember(db_.lastError(), false);
            else
                Fail(kE_FAIL, "Connection is closed");
        }
        return ok;
    }

    bool Fail(long code, const std::string& text) {
        error_ = {code, text, "dbfeeder " + driver_};
        lost_ = code == kE_FAIL;
        return false;
    }

    // A lost connection is reported as E_FAIL and closed, so the next check reopens it.
    void Remember(const QSqlError& error, bool connecting) {
        std::string text = error.databaseText().toStdString();
        if (text.empty())
            text = error.text().toStdString();
        Record(error.nativeErrorCode().toStdString(), text,
               connecting || error.type() == QSqlError::ConnectionError, connecting);
    }

    // The driver's code (numeric, or kept in brackets before the text) and text as the last error.
    void Record(const std::string& native, std::string text, bool lost, bool connecting) {
        bool numeric = !native.empty();
        long code = 0;
        try {
            std::size_t used = 0;
            code = std::stol(native, &used);
            numeric = used == native.size();
        } catch (const std::exception&) {
            numeric = false;
        }
        if (!numeric) {
            code = 0;
            if (!native.empty())
                text = "[" + native + "] " + text;
        }
        lost = lost || LooksLost(native, text);
        error_ = {lost ? kE_FAIL : code, text, "dbfeeder " + driver_};
        lost_ = lost;
        if (lost && !connecting) {
            Forget_Statements();
            db_.close();
        }
    }

    // SQLSTATE class 08 (connection exception), 57P0x (server shut down) or the client library's
    // own words when the socket went away.
    bool LooksLost(const std::string& native, const std::string& text) const {
        if (native.rfind("08", 0) == 0 || native.rfind("57P0", 0) == 0)
            return true;
        for (const char* words :
             {"server closed the connection", "no connection to the server", "terminating connection",
              "connection to server", "Communication link failure"})
            if (text.find(words) != std::string::npos)
                return true;
        return false;
    }

    // Enough for every one-minute table of a large site; the statements die with the connection.
    static constexpr std::size_t kCachedStatements = 512;

    static inline std::atomic<int> counter_{0};
    QString name_;
    QSqlDatabase db_;
    bool added_ = false;
    std::string connection_string_;
    std::string provider_;
    std::string driver_;
    DbError error_;
    bool lost_ = false;
    bool list_failed_ = false;
    bool just_asked_ = false;  // the last thing said to the server was an answered "SELECT 1"
    // Prepared statements by their text: preparing costs more than running them.
    std::unordered_map<std::string, std::unique_ptr<QSqlQuery>> statements_;
    // SQLite's statements, bound through its own interface.
    std::unique_ptr<SqliteStatements> sqlite_;
    // PostgreSQL's COPY, on the driver's own connection.
    std::unique_ptr<PostgreSqlCopy> copy_;
};

}  // namespace

std::unique_ptr<Database> MakeQtDatabase() {
    return std::make_unique<QtDatabase>();
}

}  // namespace dbfeeder
