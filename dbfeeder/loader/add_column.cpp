/*
 * Builds one ALTER TABLE statement from two quoted names and runs it.
 */
#include "dbfeeder/loader/add_column.h"

namespace dbfeeder {

bool Add_Column(LoaderContext& context, const std::string& table, const std::string& tag) {
    const SqlName names = context.Names();
    // Quote yields no value for a refused name, so both names must have passed Accepts beforehand.
    const std::string sql =
        "ALTER TABLE " + *names.Quote(table) + " ADD " + *names.Quote(tag) + kDecimalColumn;
    if (context.db.Exec(sql))
        return true;
    context.log.Log("Ошибка Добавления поля NameField=" + tag + " в таблицу " + table + " " + sql);
    return false;
}

}  // namespace dbfeeder
