/*
 * Stands in for a Database in tests, with no real connection behind it. Public fields set how Open
 * and Tables turn out and count opens and closes; open_ then decides whether most statements
 * succeed, and error_ keeps the last failure for LastError and ConnectionLost.
 */
#pragma once
// A database whose connection and table list the test decides; statements succeed and do nothing.

#include <string>
#include <vector>

#include "dbfeeder/db/database.h"

namespace dbfeeder {

class FakeDatabase : public Database {
  public:
    bool accept_open = true;  // Open succeeds
    bool list_fails = false;  // Tables fails with a database error
    std::vector<std::string> tables;
    int opens = 0;
    int closes = 0;

    bool Open(const std::string& connection_string) override {
        ++opens;
        connection_string_ = connection_string;
        open_ = accept_open;
        // A successful Open clears the earlier error; a refused one leaves kE_FAIL, which makes
        // ConnectionLost true.
        error_ = accept_open ? DbError{} : DbError{kE_FAIL, "refused", "fake"};
        return open_;
    }
    void Close() override {
        ++closes;
        open_ = false;
    }
    // Adds one to both counters and uses the string of the last Open, even a refused one. The
    // session argument has no effect.
    bool Reopen(Session) override {
        Close();
        return Open(connection_string_);
    }
    bool IsOpen() const override { return open_; }
    std::string Provider() const override { return "SQLite"; }
    std::string ConnectionString() const override { return connection_string_; }
    // The rows argument is left untouched, so a query succeeds without yielding anything.
    bool Exec(const std::string&, const std::vector<SqlValue>&, std::vector<SqlRow>*) override {
        return open_;
    }
    bool InsertRows(const std::vector<TableRows>&) override { return open_; }
    bool ExecBatch(const std::string&) override { return open_; }
    bool Sync() override { return true; }
    bool Begin() override { return open_; }
    bool Commit() override { return open_; }
    bool Rollback() override { return open_; }
    std::vector<std::string> Tables() override {
        // A closed connection fails the listing too, whatever list_fails says. The flag is set
        // afresh on each call, while error_ stays after a later success until the next Open.
        list_failed_ = list_fails || !open_;
        if (list_failed_) {
            error_ = {42, "no listing", "fake"};
            return {};
        }
        return tables;
    }
    std::vector<std::string> Columns(const std::string&) override { return {}; }
    bool ListFailed() const override { return list_failed_; }
    const DbError& LastError() const override { return error_; }
    // Judged by the last error alone, not by open_, so Drop by itself does not change the answer.
    bool ConnectionLost() const override { return error_.code == kE_FAIL; }

    // The server goes away under an open connection.
    void Drop() { open_ = false; }

  private:
    bool open_ = false;
    bool list_failed_ = false;
    std::string connection_string_;
    DbError error_;
};

}  // namespace dbfeeder
