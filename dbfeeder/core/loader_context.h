#pragma once
// Everything a file handler works with: the connection, the settings, the shared state, the log,
// the clock and the window hooks. Owned by the program; handlers keep a reference.

#include "dbfeeder/core/clock.h"
#include "dbfeeder/core/loader_hooks.h"
#include "dbfeeder/core/loader_settings.h"
#include "dbfeeder/core/loader_state.h"
#include "dbfeeder/core/message_log.h"
#include "dbfeeder/db/database.h"
#include "dbfeeder/db/dialect.h"
#include "dbfeeder/db/sql_name.h"

namespace dbfeeder {

struct LoaderContext {
    Database& db;
    LoaderSettings& settings;
    LoaderState& state;
    MessageLog& log;
    LoaderHooks& hooks;
    Clock clock;
    std::string program_folder;  // absolute, with a trailing "/"

    // The dialect of the open connection and the current Type_database.
    Dialect CurrentDialect() const { return Dialect(db.Provider(), settings.type_database); }
    // On PostgreSQL quoted names keep to the case unquoted SQL folds to.
    SqlName Names() const {
        return SqlName(settings.skobochka1, settings.skobochka2, CurrentDialect().IsPostgreSql());
    }
    std::string InputFolder() const { return InputFolderPath(settings.dir_input); }
};

// "Table exists": true when a user table of that name exists (letter case ignored). Reconnects
// after more than 20 errors, counts and logs a failed listing and sets the hold flag; a good
// listing resets ErrCount and ends the 20-second back-off.
bool TableExists(LoaderContext& context, const std::string& name);

// PostgreSQL only: a table an earlier version made in quotes with capitals ("TI1min_M1"), and its
// columns, take the lower-case names that unquoted SQL reaches, once per run and table. `listed`
// is the table's name as listed; the new name is returned (the old one when nothing changed).
std::string Fold_Legacy_Names(LoaderContext& context, const std::string& listed,
                              const std::vector<std::string>& tables);

// Closes and reopens the connection with its own string; true on success.
bool Reconnect(Database& db);

}  // namespace dbfeeder
