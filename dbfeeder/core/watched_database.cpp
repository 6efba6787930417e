#include "dbfeeder/core/watched_database.h"

namespace dbfeeder {

WatchedDatabase::WatchedDatabase(std::unique_ptr<Database> inner) : inner_(std::move(inner)) {}

void WatchedDatabase::Tell(ConnectionEvent event) {
    if (listener_)
        listener_(event, inner_->LastError());
}

template <typename Result>
Result WatchedDatabase::Watch(Result result, bool was_open) {
    // A statement that fails but leaves the connection open reports nothing here; its error is
    // read from LastError.
    if (was_open && !inner_->IsOpen())
        Tell(ConnectionEvent::Disconnected);
    return result;
}

bool WatchedDatabase::Open(const std::string& connection_string) {
    // Read in its own statement: the order in which a call's arguments are evaluated is not fixed,
    // so inside the call below it could be read too late.
    const bool was_open = inner_->IsOpen();
    return Connected(inner_->Open(connection_string), was_open);
}

bool WatchedDatabase::Reopen(Session session) {
    const bool was_open = inner_->IsOpen();
    return Connected(inner_->Reopen(session), was_open);
}

bool WatchedDatabase::Connected(bool ok, bool was_open) {
    // Both events go out after the attempt has ended, so a listener told Disconnected already
    // finds IsOpen in its final state.
    if (was_open)
        Tell(ConnectionEvent::Disconnected);
    Tell(ok ? ConnectionEvent::Connected : ConnectionEvent::ConnectFailed);
    return ok;
}

void WatchedDatabase::Close() {
    const bool was_open = inner_->IsOpen();
    inner_->Close();
    if (was_open)
        Tell(ConnectionEvent::Disconnected);
}

bool WatchedDatabase::Exec(const std::string& sql, const std::vector<SqlValue>& params,
                           std::vector<SqlRow>* rows) {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Exec(sql, params, rows), was_open);
}

bool WatchedDatabase::InsertRows(const std::vector<TableRows>& tables) {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->InsertRows(tables), was_open);
}

bool WatchedDatabase::ExecBatch(const std::string& statements) {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->ExecBatch(statements), was_open);
}

bool WatchedDatabase::Sync() {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Sync(), was_open);
}

bool WatchedDatabase::Begin() {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Begin(), was_open);
}

bool WatchedDatabase::Commit() {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Commit(), was_open);
}

bool WatchedDatabase::Rollback() {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Rollback(), was_open);
}

std::vector<std::string> WatchedDatabase::Tables() {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Tables(), was_open);
}

std::vector<std::string> WatchedDatabase::Columns(const std::string& table) {
    const bool was_open = inner_->IsOpen();
    return Watch(inner_->Columns(table), was_open);
}

}  // namespace dbfeeder
