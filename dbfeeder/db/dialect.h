#pragma once
// What differs between database servers, decided from the provider name of the connection and the
// "Type_database" setting. The legacy ADO providers keep their rules (tested by the substrings
// "SQLOLEDB", "MSDA", "ACE"); "SQLite" and "PostgreSQL" read and write date-times as ISO text.

#include <string>
#include <string_view>

#include "dbfeeder/db/database.h"
#include "platform/datetime/ole_date.h"

namespace dbfeeder {

// "Type_database": the date-time column type of created tables.
enum class DatabaseType {
    MsSqlMySql = 0,       // "Microsoft SQL, MySQL": datetime
    FirebirdYaffil = 1,   // "Firebird, Yaffil": timestamp
    PostgreSqlSqlite = 2  // "PostgreSQL, SQLite": timestamp
};
// Out-of-range values read as the default.
DatabaseType DatabaseTypeFromInt(int value);

class Dialect {
  public:
    Dialect(std::string_view provider, DatabaseType type);

    const std::string& Provider() const { return provider_; }
    // "datetime" or "timestamp" (always "timestamp" on PostgreSQL, which has no "datetime").
    std::string DateTimeColumnType() const;

    // The date-time as a quoted literal: 'YYYYMMDD hh:nn:ss' for SQLOLEDB, 'YYYY-MM-DD hh:nn:ss' for
    // SQLite and PostgreSQL, 'YYYY.MM.DD hh:nn:ss' for any other provider.
    std::string DateLiteral(const platform::DateTime& t) const;
    // The date-time as a bound parameter: always the text "YYYY-MM-DD hh:nn:ss".
    static SqlValue DateParam(const platform::DateTime& t);

    // The thirty-minute insert-select compares DTa with literals (MSDA providers).
    bool PackingUsesLiterals() const;
    // The half-hour check and the trim of the one-minute table use literals (SQLOLEDB, MSDA).
    bool TrimUsesLiterals() const;
    // Acknowledgement files run on SQLOLEDB, ACE, MSDA, SQLite and PostgreSQL providers.
    bool AcknowledgementsAllowed() const;
    // The 'DD.MM.YYYY' literals of acknowledgement files need rewriting: to YYYYMMDD for SQLOLEDB,
    // to YYYY-MM-DD for SQLite and PostgreSQL (whose servers do not read the day-first form).
    bool RewritesAcknowledgementDates() const;
    // "DD.MM.YYYY" (ten characters) in the form the server reads; only when
    // RewritesAcknowledgementDates().
    std::string AcknowledgementDate(std::string_view day_first) const;
    // The connection is reopened every 100 one-minute inserts (all providers but SQLOLEDB).
    bool ReconnectsAfterInserts() const;

    bool IsPostgreSql() const;
    bool IsSqlite() const;

  private:
    bool IsSqlOleDb() const;
    bool Has(std::string_view part) const;

    std::string provider_;
    DatabaseType type_;
};

}  // namespace dbfeeder
