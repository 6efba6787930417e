#include <algorithm>

#include "dbfeeder/core/loader_context.h"
#include "platform/ascii/ascii_text.h"

namespace dbfeeder {
namespace {

constexpr int kMaxErrors = 20;

}  // namespace

bool Reconnect(Database& db) {
    return db.Reopen(Database::Session::Fresh);
}

bool TableExists(LoaderContext& context, const std::string& name) {
    if (context.state.err_count > kMaxErrors && Reconnect(context.db)) {
        context.log.Log("Cоединение прошло удачно ");
        context.state.err_count = 0;
    }
    if (!context.db.IsOpen())
        return false;
    std::vector<std::string> tables = context.db.Tables();
    if (context.db.ListFailed()) {
        ++context.state.err_count;
        context.log.Log("Ошибка получения списка таблиц. ErrCount = " +
                        std::to_string(context.state.err_count));
        context.log.LogDbError(context.db.LastError());
        context.state.hold = true;
        return false;
    }
    context.state.err_count = 0;
    context.state.back_off = false;
    const std::vector<std::string> listed = tables;
    bool found = false;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::string& table = tables[i];
        for (auto blank = table.find(' '); blank != std::string::npos; blank = table.find(' ')) {
            table.erase(blank, 1);
            context.log.Log("Обнаружен пробел ");
        }
        if (!found && platform::EqualsIgnoringCase(table, name)) {
            found = true;
            Fold_Legacy_Names(context, listed[i], listed);
        }
    }
    return found;
}

namespace {

std::string Lower_Ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

std::string Fold_Legacy_Names(LoaderContext& context, const std::string& listed,
                              const std::vector<std::string>& tables) {
    const std::string lower = Lower_Ascii(listed);
    if (!context.CurrentDialect().IsPostgreSql() || listed.find('"') != std::string::npos ||
        !context.state.folded.insert(lower).second)
        return listed;
    std::string now = listed;
    // A lower-case twin already there keeps its name; the loader then works with the twin.
    if (listed != lower && std::find(tables.begin(), tables.end(), lower) == tables.end()) {
        if (context.db.Exec("ALTER TABLE " + Quoted(listed) + " RENAME TO " + Quoted(lower))) {
            context.log.Log("Таблица " + listed + " переименована в " + lower);
            now = lower;
        } else {
            context.log.Log("Ошибка переименования таблицы " + listed);
            context.log.LogDbError(context.db.LastError());
            return listed;
        }
    }
    const std::vector<std::string> columns = context.db.Columns(now);
    for (const std::string& column : columns) {
        const std::string folded = Lower_Ascii(column);
        if (column == folded || column.find('"') != std::string::npos ||
            std::find(columns.begin(), columns.end(), folded) != columns.end())
            continue;
        if (!context.db.Exec("ALTER TABLE " + Quoted(now) + " RENAME COLUMN " + Quoted(column) + " TO " +
                             Quoted(folded))) {
            context.log.Log("Ошибка переименования поля " + column + " в таблице " + now);
            context.log.LogDbError(context.db.LastError());
        }
    }
    return now;
}

}  // namespace dbfeeder
