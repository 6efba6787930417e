/*
 * Keeps two tables of latest values in step with incoming data. Ensure_TI_Row and
 * Record_Switch_State create their table when it is absent and look for a row before inserting
 * one, while Update_Current_Values touches existing rows only. The first two send their row
 * statements through Exec_Or_Raise, which turns a false result into Database_Failure; the third
 * logs a failed update and returns. Names and values travel as bound parameters, so the SQL text
 * does not vary with them.
 */
#include "dbfeeder/loader/current_values.h"

#include <vector>

namespace dbfeeder {
namespace {

void Exec_Or_Raise(Database& db, const std::string& sql, const std::vector<SqlValue>& params = {},
                   std::vector<SqlRow>* rows = nullptr) {
    if (!db.Exec(sql, params, rows))
        throw Database_Failure(db);
}

void Create_TI(LoaderContext& context) {
    const SqlName names = context.Names();
    // Both quoted names consist of letters and digits, so Quote also accepts them when no quote
    // characters are configured.
    Exec_Or_Raise(
        context.db,
        "CREATE TABLE TI (NamePS char(32), NameTI char(64), Lo Decimal(15,2), Hi Decimal(15,2), " +
            *names.Quote("Group1") + " char(50), " + *names.Quote("PodGroup") +
            " char(50), LoLoLevel Decimal(15,2), LoLevel Decimal(15,2), HiLevel Decimal(15,2), "
            "HiHiLevel Decimal(15,2), val Decimal(15,2), Dostovernost Decimal(15,2), rusname char(70), "
            "rusnameps char(70))");
    // Lets SQLite find a row by LIKE without reading the whole table; other engines do not use such
    // an index for LIKE. Only a speed-up: the loader works without it.
    if (context.CurrentDialect().IsSqlite())
        context.db.Exec("CREATE INDEX TI_NamePS_NameTI ON TI (NamePS COLLATE NOCASE, NameTI COLLATE NOCASE)");
}

void Create_TS(LoaderContext& context) {
    Exec_Or_Raise(context.db,
                  "CREATE TABLE TS (NamePS char(64), NameEL char(64), rusname char(70), rusnameps char(70), "
                  "Dostovernost Decimal(15,2), val char(70))");
}

// PostgreSQL matches a char column with LIKE including its padding blanks.
std::string Like(const LoaderContext& context, const char* column) {
    // A char(32) column holding "A" is compared as "A" plus 31 blanks, which LIKE 'A' would miss;
    // RTRIM takes the blanks off first.
    const std::string name =
        context.CurrentDialect().IsPostgreSql() ? "RTRIM(" + std::string(column) + ")" : column;
    return name + " LIKE ?";
}

bool Has_Row(Database& db, const std::string& sql, const std::vector<SqlValue>& params) {
    std::vector<SqlRow> rows;
    Exec_Or_Raise(db, sql, params, &rows);
    return !rows.empty();
}

}  // namespace

void Ensure_TI_Row(LoaderContext& context, TableCache& tables, const std::string& ps_name,
                   const std::string& tag) {
    if (!tables.Exists("TI"))
        Create_TI(context);
    if (ps_name.empty() || tag.empty())
        return;
    if (!Has_Row(context.db,
                 "SELECT NamePS FROM TI WHERE " + Like(context, "NamePS") + " AND " + Like(context, "NameTI"),
                 {ps_name, tag}))
        Exec_Or_Raise(context.db, "INSERT INTO TI (NamePS, NameTI) VALUES (?, ?)", {ps_name, tag});
}

void Record_Switch_State(LoaderContext& context, TableCache& tables, const std::string& substation,
                         const std::string& element, const std::string& action) {
    if (!tables.Exists("TS")) {
        Create_TS(context);
        return;
    }
    if (substation.empty() || element.empty())
        return;
    // The match is case-sensitive and needs the capital letter: "Вкл" gives "1", while "вкл" and
    // "Откл" both give "0".
    const std::string state = action.find("Вкл") != std::string::npos ? "1" : "0";
    if (!Has_Row(context.db,
                 "SELECT NamePS FROM TS WHERE " + Like(context, "NamePS") + " AND " + Like(context, "NameEL"),
                 {substation, element}))
        Exec_Or_Raise(context.db, "INSERT INTO TS (NamePS, NameEL, val) VALUES (?, ?, ?)",
                      {substation, element, state});
    // Runs after an insert too, where the row already holds this state; for a row that was there
    // before, this is the only statement that can change val.
    Exec_Or_Raise(context.db, "UPDATE TS SET val = ? WHERE NamePS = ? AND NameEL = ?",
                  {state, substation, element});
}

void Update_Current_Values(LoaderContext& context, const TI_Block& block) {
    const std::string ps_name = PS_Name(block.name);
    for (const TI_Entry& entry : block.entries) {
        const std::optional<SqlValue> value = Bound_Value(entry);
        // Two kinds of absence differ here: an empty optional skips the entry and leaves its row
        // as it was, while a monostate value is written as NULL with Dostovernost 1.
        if (entry.tag.empty() || !value)
            continue;
        const bool null = std::holds_alternative<std::monostate>(*value);
        // In SQL an UPDATE that matches no row is not an error, so a tag is refreshed only if its
        // row, as Ensure_TI_Row adds it, is already there.
        const std::string sql =
            null ? "UPDATE TI SET val = NULL, Dostovernost = 1 WHERE NamePS = ? AND NameTI = ?"
                 : "UPDATE TI SET val = ?, Dostovernost = 0 WHERE NamePS = ? AND NameTI = ?";
        // Parameters are bound by position and must follow the question marks: value, meter and
        // tag in one form, only meter and tag in the NULL form.
        std::vector<SqlValue> params;
        if (!null)
            params.push_back(*value);
        params.push_back(ps_name);
        params.push_back(entry.tag);
        if (!context.db.Exec(sql, params)) {
            context.log.Log("Ошибка обновления текущих ТИ " + block.name + " " + sql);
            return;
        }
    }
}

}  // namespace dbfeeder
