/*
 * Answers from the provider name and the configured type how date-times, column types and the
 * steps of the work differ between servers. The methods only read these two fields, so the answers
 * hold for the life of the object. DateLiteral is for dates written into the statement's text,
 * DateParam for bound ones.
 */
#include "dbfeeder/db/dialect.h"

#include <cstdio>

namespace dbfeeder {
namespace {

std::string Format(const char* form, const platform::DateTime& t) {
    char text[64];
    // The fields go in from year to second, so a form may change separators and widths but not the
    // order or number of fields.
    std::snprintf(text, sizeof text, form, t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}  // namespace

DatabaseType DatabaseTypeFromInt(int value) {
    switch (value) {
        case 1:
            return DatabaseType::FirebirdYaffil;
        case 2:
            return DatabaseType::PostgreSqlSqlite;
        default:
            return DatabaseType::MsSqlMySql;
    }
}

Dialect::Dialect(std::string_view provider, DatabaseType type) : provider_(provider), type_(type) {}

bool Dialect::Has(std::string_view part) const {
    // The match may lie anywhere in the name but minds the case: "SQLOLEDB.1" has "SQLOLEDB",
    // "sqloledb" does not.
    return provider_.find(part) != std::string::npos;
}

bool Dialect::IsSqlOleDb() const {
    return Has("SQLOLEDB");
}

// The embedded and PostgreSQL providers are told by their whole name, so that a legacy name which
// merely contains these letters keeps its own rules.
bool Dialect::IsSqlite() const {
    return provider_ == "SQLite";
}

bool Dialect::IsPostgreSql() const {
    return provider_ == "PostgreSQL";
}

// PostgreSQL has no "datetime" type: whatever the setting, its tables get "timestamp".
std::string Dialect::DateTimeColumnType() const {
    return type_ == DatabaseType::MsSqlMySql && !IsPostgreSql() ? "datetime" : "timestamp";
}

std::string Dialect::DateLiteral(const platform::DateTime& t) const {
    if (IsSqlOleDb())
        return Format("'%04d%02d%02d %02d:%02d:%02d'", t);
    if (IsSqlite() || IsPostgreSql())
        return Format("'%04d-%02d-%02d %02d:%02d:%02d'", t);
    return Format("'%04d.%02d.%02d %02d:%02d:%02d'", t);
}

// Made for every row of a backlog, so without the formatting machinery.
SqlValue Dialect::DateParam(const platform::DateTime& t) {
    std::string text = "0000-00-00 00:00:00";
    const auto put = [&text](std::size_t at, std::size_t digits, int value) {
        // Writes from the last digit back: month 7 at 5 with two digits puts '7' at 6, then '0' at
        // 5. The test comes before the decrement, so the unsigned index also stops properly at 0.
        // Values must not be negative, or the characters would not be digits.
        for (std::size_t i = at + digits; i-- > at; value /= 10)
            text[i] = static_cast<char>('0' + value % 10);
    };
    put(0, 4, t.year);
    put(5, 2, t.month);
    put(8, 2, t.day);
    put(11, 2, t.hour);
    put(14, 2, t.minute);
    put(17, 2, t.second);
    return text;
}

bool Dialect::PackingUsesLiterals() const {
    return Has("MSDA");
}

bool Dialect::TrimUsesLiterals() const {
    return Has("SQLOLEDB") || Has("MSDA");
}

bool Dialect::AcknowledgementsAllowed() const {
    return Has("SQLOLEDB") || Has("ACE") || Has("MSDA") || IsSqlite() || IsPostgreSql();
}

bool Dialect::RewritesAcknowledgementDates() const {
    // A narrower set than AcknowledgementsAllowed: ACE and MSDA providers get the dates as the
    // file has them.
    return IsSqlOleDb() || IsSqlite() || IsPostgreSql();
}

std::string Dialect::AcknowledgementDate(std::string_view day_first) const {
    // Text of another length comes back unchanged. The offsets fit DD.MM.YYYY, with the day at 0,
    // month at 3 and year at 6; the dots are skipped unchecked.
    if (day_first.size() != 10)
        return std::string(day_first);
    const std::string_view year = day_first.substr(6, 4), month = day_first.substr(3, 2),
                           day = day_first.substr(0, 2);
    std::string out(year);
    if (!IsSqlOleDb())
        out += '-';
    out += month;
    if (!IsSqlOleDb())
        out += '-';
    out += day;
    return out;
}

bool Dialect::ReconnectsAfterInserts() const {
    return !IsSqlOleDb();
}

}  // namespace dbfeeder
