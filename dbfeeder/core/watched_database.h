#pragma once
// A connection that reports its events: made, broken (closed, or lost under a statement), and a
// connect that failed. The window shows the first two in `Labelcnct`; failed connects are logged.

#include <functional>
#include <memory>

#include "dbfeeder/db/database.h"

namespace dbfeeder {

enum class ConnectionEvent { Connected, Disconnected, ConnectFailed };

class WatchedDatabase : public Database {
  public:
    using Listener = std::function<void(ConnectionEvent, const DbError&)>;

    explicit WatchedDatabase(std::unique_ptr<Database> inner);
    void OnEvent(Listener listener) { listener_ = std::move(listener); }

    bool Open(const std::string& connection_string) override;
    void Close() override;
    bool Reopen(Session session) override;
    bool IsOpen() const override { return inner_->IsOpen(); }
    std::string Provider() const override { return inner_->Provider(); }
    std::string ConnectionString() const override { return inner_->ConnectionString(); }
    bool Exec(const std::string& sql, const std::vector<SqlValue>& params = {},
              std::vector<SqlRow>* rows = nullptr) override;
    bool InsertRows(const std::vector<TableRows>& tables) override;
    bool ExecBatch(const std::string& statements) override;
    bool Sync() override;
    bool Begin() override;
    bool Commit() override;
    bool Rollback() override;
    std::vector<std::string> Tables() override;
    std::vector<std::string> Columns(const std::string& table) override;
    bool ListFailed() const override { return inner_->ListFailed(); }
    const DbError& LastError() const override { return inner_->LastError(); }
    bool ConnectionLost() const override { return inner_->ConnectionLost(); }

  private:
    // Reports a connection that was open before the call and is not after it.
    template <typename Result>
    Result Watch(Result result, bool was_open);
    void Tell(ConnectionEvent event);
    // Reports a (re)connection: the old connection ended when there was one, then the outcome.
    bool Connected(bool ok, bool was_open);

    std::unique_ptr<Database> inner_;
    Listener listener_;
};

}  // namespace dbfeeder
