/*
 * Tells whether the connected database has a table of a given name, and uses the listing of its
 * tables as a health check of the connection. A failed listing raises the shared error count and
 * sets hold; a successful one clears the count and back_off.
 */
#include <algorithm>
#include <cctype>

#include "dbfeeder/core/loader_context.h"

namespace dbfeeder {
namespace {

constexpr int kMaxErrors = 20;

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool Reconnect(Database& db) {
    return db.Reopen(Database::Session::Fresh);
}

bool TableExists(LoaderContext& context, const std::string& name) {
    // A count of 21 is the first to bring a reconnect. While reconnecting fails the count stays,
    // so the next call tries again.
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
    bool found = false;
    for (std::string& table : tables) {
        // Each blank is removed and logged singly: "T A B" is compared as "TAB" and leaves two
        // messages.
        for (auto blank = table.find(' '); blank != std::string::npos; blank = table.find(' ')) {
            table.erase(blank, 1);
            context.log.Log("Обнаружен пробел ");
        }
        found = found || SameName(table, name);
    }
    return found;
}

}  // namespace dbfeeder
