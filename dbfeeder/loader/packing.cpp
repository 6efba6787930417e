#include "dbfeeder/loader/packing.h"

#include <algorithm>
#include <set>

#include "dbfeeder/loader/add_column.h"
#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/refused_name.h"
#include "dbfeeder/loader/table_cache.h"

namespace dbfeeder {
namespace {

constexpr double kMinute = 1.0 / (24 * 60);
constexpr double kHalfHour = 30 * kMinute;

bool Has_Name(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names)
        if (Same_Name(n, name))
            return true;
    return false;
}

std::vector<std::string> Value_Columns(Database& db, const std::string& table) {
    std::vector<std::string> out;
    for (std::string& column : db.Columns(table))
        if (!Same_Name(column, "DTa"))
            out.push_back(std::move(column));
    return out;
}

// Adds to the archive the one-minute columns it lacks.
void Add_Missing_Columns(LoaderContext& context, const std::string& minute_table,
                         const std::string& archive) {
    const std::vector<std::string> present = context.db.Columns(archive);
    for (const std::string& column : Value_Columns(context.db, minute_table)) {
        if (Has_Name(present, column))
            continue;
        if (!context.Names().Accepts(column)) {
            Log_Refused_Name(context.log, column);
            context.log.Log("Ошибка добавления поля st " + column + " в таблицу " + archive);
            continue;
        }
        Add_Column(context, archive, column);
    }
}

// Creates the archive with the one-minute table's value columns; false when it could not be made.
bool Create_Archive(LoaderContext& context, const std::string& ps_name, const std::string& archive,
                    const std::vector<std::string>& columns) {
    const SqlName names = context.Names();
    const std::string type = context.CurrentDialect().DateTimeColumnType();
    std::string sql = "CREATE TABLE " + *names.Quote(archive) + " (" + *names.Quote("Time_begin") + " " +
                      type + ", " + *names.Quote("Time_end") + " " + type;
    for (const std::string& column : columns) {
        const std::optional<std::string> quoted = names.Quote(column);
        if (!quoted) {
            Log_Refused_Name(context.log, column);
            return false;
        }
        sql += ", " + *quoted + kDecimalColumn;
    }
    sql += ")";
    if (context.db.Exec(sql))
        return true;
    context.log.Log("Ошибка создании таблицы " + ps_name + "  " + sql);
    context.state.hold = true;
    return false;
}

platform::DateTime Plus(const platform::DateTime& t, double days) {
    return From_Ole(To_Ole(t) + days);
}

// Start of the half hour that holds t.
platform::DateTime Half_Hour_Start(platform::DateTime t) {
    t.minute = t.minute < 30 ? 0 : 30;
    t.second = 0;
    t.millisecond = 0;
    return t;
}

// The smallest DTa of the table as an OLE date, 0 when the table is empty.
double Oldest(LoaderContext& context, const std::string& table) {
    const SqlName names = context.Names();
    std::vector<SqlRow> rows;
    if (!context.db.Exec("SELECT MIN(" + *names.Quote("DTa") + ") FROM " + *names.Quote(table), {}, &rows))
        throw Database_Failure(context.db);
    if (rows.empty() || rows[0].empty() || std::holds_alternative<std::monostate>(rows[0][0]))
        return 0;
    if (const auto* text = std::get_if<std::string>(&rows[0][0]))
        if (const std::optional<platform::DateTime> t = Parse_Db_Date_Time(*text))
            return To_Ole(*t);
    throw std::runtime_error("Unexpected DTa in " + table);
}

// The half hour already has its archive row (Time_begin within a minute before its start).
bool Already_Packed(LoaderContext& context, const std::string& archive, const platform::DateTime& start,
                    const platform::DateTime& end) {
    const SqlName names = context.Names();
    const Dialect dialect = context.CurrentDialect();
    const platform::DateTime from = Plus(start, -kMinute), to = Plus(end, -kMinute);
    const std::string column = *names.Quote("Time_begin");
    std::string sql = "SELECT " + column + " FROM " + *names.Quote(archive) + " WHERE " + column + " >= ";
    std::vector<SqlValue> params;
    if (dialect.TrimUsesLiterals()) {
        sql += dialect.DateLiteral(from) + " AND " + column + " <= " + dialect.DateLiteral(to);
    } else {
        sql += "? AND " + column + " <= ?";
        params = {Dialect::DateParam(from), Dialect::DateParam(to)};
    }
    std::vector<SqlRow> rows;
    if (context.db.Exec(sql, params, &rows))
        return !rows.empty();
    context.log.Log("Ошибка определения наличия данных за интервал 30 мин в архиве ТИ");
    context.log.Log("Запрос: " + sql);
    return false;
}

// "Pack and trim": packs the half hour of t unless the archive has it, then deletes the one-minute
// rows up to its end. The rows stay when the half hour could not be archived.
bool Pack_And_Trim(LoaderContext& context, const std::string& table, double t) {
    const platform::DateTime start = Half_Hour_Start(From_Ole(t));
    const platform::DateTime end = Plus(start, kHalfHour);
    const std::string ps_name =
        Lower(table).find("ti1min_") != std::string::npos ? table.substr(kPrefixLength) : table;
    const std::string archive = ps_name + "_" + std::to_string(start.year);
    const SqlName names = context.Names();
    if (!names.Accepts(table) || !names.Accepts(archive)) {
        Log_Refused_Name(context.log, names.Accepts(table) ? archive : table);
        return false;
    }
    if (!Already_Packed(context, archive, start, end)) {
        const std::vector<std::string> tables = context.db.Tables();
        if (context.db.ListFailed()) {
            context.log.Log("Ошибка получения списка таблиц TI1");
            context.state.hold = true;
            return false;
        }
        if (!Pack_Half_Hour(context, ps_name, start.year, tables, start, end))
            return false;
    }
    const Dialect dialect = context.CurrentDialect();
    std::string sql = "DELETE FROM " + *names.Quote(table) + " WHERE " + *names.Quote("DTa") + " <= ";
    std::vector<SqlValue> params;
    if (dialect.TrimUsesLiterals()) {
        sql += dialect.DateLiteral(end);
    } else {
        sql += "?";
        params.push_back(Dialect::DateParam(end));
    }
    if (!context.db.Exec(sql, params)) {
        context.log.Log("Ошибка упаковки таблицы " + table);
        context.log.LogDbError(context.db.LastError());
        return false;
    }
    context.log.Log("Удалён 1 мин инт " + Format_Date_Time_Text(end) + "  " + table);
    return true;
}

}  // namespace

bool Is_Minute_Table(std::string_view table) {
    return table.size() >= kPrefixLength && Same_Name(table.substr(0, kPrefixLength), "TI1min_");
}

bool Pack_Half_Hour(LoaderContext& context, const std::string& ps_name, int year,
                    const std::vector<std::string>& tables, const platform::DateTime& begin,
                    const platform::DateTime& end) {
    const std::string archive = ps_name + "_" + std::to_string(year);
    const std::string minute_table = std::string("TI1min_") + ps_name;
    const SqlName names = context.Names();
    if (!names.Accepts(archive) || !names.Accepts(minute_table)) {
        Log_Refused_Name(context.log, names.Accepts(archive) ? minute_table : archive);
        return false;
    }
    if (Has_Name(tables, archive)) {
        Add_Missing_Columns(context, minute_table, archive);
    } else {
        const std::vector<std::string> columns = context.db.Columns(minute_table);
        if (columns.size() <= 1)
            return true;
        if (context.state.hold ||
            !Create_Archive(context, ps_name, archive, Value_Columns(context.db, minute_table)))
            return false;
    }
    std::vector<std::string> columns;
    for (std::string& column : Value_Columns(context.db, archive))
        if (!Same_Name(column, "Time_begin") && !Same_Name(column, "Time_end"))
            columns.push_back(std::move(column));
    if (columns.empty())
        return true;
    const Dialect dialect = context.CurrentDialect();
    std::string into = *names.Quote("Time_begin") + ", " + *names.Quote("Time_end");
    std::string select = dialect.DateLiteral(begin) + ", " + dialect.DateLiteral(end);
    for (const std::string& column : columns) {
        const std::optional<std::string> quoted = names.Quote(column);
        if (!quoted) {
            Log_Refused_Name(context.log, column);
            return false;
        }
        into += ", " + *quoted;
        select += ", AVG(" + *quoted + ")";
    }
    const std::string dta = *names.Quote("DTa");
    std::string sql = "INSERT INTO " + *names.Quote(archive) + " (" + into + ") SELECT " + select + " FROM " +
                      *names.Quote(minute_table) + " WHERE " + dta + " >= ";
    std::vector<SqlValue> params;
    if (dialect.PackingUsesLiterals()) {
        sql += dialect.DateLiteral(begin) + " AND " + dta + " <= " + dialect.DateLiteral(end);
    } else {
        sql += "? AND " + dta + " <= ?";
        params = {Dialect::DateParam(begin), Dialect::DateParam(end)};
    }
    context.log.Log("30 мин инт в таблицу " + archive + "  " + sql);
    context.log.Log(sql);
    if (context.db.Exec(sql, params))
        return true;
    ++context.state.err_count;
    context.log.Log("Ошибка добавления 30 мин инт в таблицу " + archive + "  " + sql);
    context.log.LogDbError(context.db.LastError());
    return false;
}

namespace {

// The one-minute tables and their archives of an earlier version's database, in the names the
// statements now use (see Fold_Legacy_Names); the list as the packings then read it.
std::vector<std::string> Folded_Tables(LoaderContext& context, std::vector<std::string> tables) {
    if (!context.CurrentDialect().IsPostgreSql())
        return tables;
    std::set<std::string> meters;
    for (const std::string& table : tables)
        if (Is_Minute_Table(table))
            meters.insert(Lower(table.substr(kPrefixLength)));
    const std::vector<std::string> listed = tables;
    for (std::string& table : tables) {
        const bool archive =
            table.size() > 5 && table[table.size() - 5] == '_' &&
            std::all_of(table.end() - 4, table.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            meters.count(Lower(table.substr(0, table.size() - 5)));
        if (Is_Minute_Table(table) || archive)
            table = Fold_Legacy_Names(context, table, listed);
    }
    return tables;
}

}  // namespace

void Thirty_Minute_Packing(LoaderContext& context) {
    if (!context.db.IsOpen())
        return;
    platform::DateTime end = LocalNow(context.clock);
    if (end.minute != 0 && end.minute != 30)
        return;
    end.second = 0;
    end.millisecond = 0;
    const platform::DateTime begin = Plus(end, -kHalfHour);
    const std::vector<std::string> tables = Folded_Tables(context, context.db.Tables());
    if (context.db.ListFailed()) {
        context.log.Log("Ошибка получения списка таблиц TI1 (Архивирование 30 мин)");
        context.state.hold = true;
    }
    if (context.state.hold)
        return;
    for (const std::string& table : tables)
        if (Is_Minute_Table(table))
            Pack_Half_Hour(context, table.substr(kPrefixLength), end.year, tables, begin, end);
}

void Daily_Packing(LoaderContext& context, int days_kept, bool delete_old) {
    context.log.Housekeep();
    if (!delete_old)
        return;
    const double border = To_Ole(LocalNow(context.clock)) - days_kept;
    const std::vector<std::string> tables = Folded_Tables(context, context.db.Tables());
    if (context.db.ListFailed()) {
        context.log.Log("Ошибка получения списка таблиц TI1");
        context.state.hold = true;
    }
    // Dates before 18 March 1908 are not real readings.
    constexpr double kEarliest = 3000;
    for (const std::string& table : tables) {
        if (!Is_Minute_Table(table))
            continue;
        if (!context.Names().Accepts(table)) {
            Log_Refused_Name(context.log, table);
            continue;
        }
        double oldest = Oldest(context, table);
        while (oldest > kEarliest && oldest < border && Pack_And_Trim(context, table, oldest)) {
            const double next = Oldest(context, table);
            if (!(next > oldest))
                break;
            oldest = next;
        }
        context.log.Log("Успешно упакована таблица " + table);
        context.hooks.ProcessEvents();
    }
}

}  // namespace dbfeeder
