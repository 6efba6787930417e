// The scans of the dispatcher's journal ("*.Rg") and of acknowledgements ("*.kwt").

#include <filesystem>

#include "dbfeeder/loader/acknowledgement.h"
#include "dbfeeder/loader/current_values.h"
#include "dbfeeder/loader/date_text.h"
#include "dbfeeder/loader/journal_file.h"
#include "dbfeeder/loader/loader_scans.h"
#include "dbfeeder/loader/refused_name.h"
#include "platform/numfmt/number_parse.h"

namespace dbfeeder {
namespace {

// An insert ready to run, unless `bind_failure` is set: then one of the parameters is just a
// placeholder and the statement must not be sent.
struct JournalInsert {
    std::string sql;
    std::vector<SqlValue> params;
    std::optional<std::string> bind_failure;
};

// Empty when the text does not parse as its declared type or the type is unknown. An empty "s"
// field is bound as empty text and is no failure.
std::optional<SqlValue> Bind(const JournalField& field) {
    if (field.type == "s")
        return SqlValue{field.value};
    if (field.type == "i") {
        const std::optional<int32_t> value = platform::ParseInteger(field.value);
        if (!value)
            return std::nullopt;
        // Only the low four bits of an event type are kept.
        return SqlValue{static_cast<long long>(Same_Name(field.column, "types") ? (*value & 15) : *value)};
    }
    if (field.type == "d")
        if (const std::optional<platform::DateTime> t = Parse_Date_Time_Text(field.value))
            return Dialect::DateParam(*t);
    return std::nullopt;
}

// Quote is dereferenced unchecked, so the table and all column names must have passed Accepts
// before. Values go in as parameters; two fields a and b give "(a, b) VALUES (?, ?)", with names
// quoted as configured.
JournalInsert Build_Insert(const JournalRecord& record, const SqlName& names) {
    JournalInsert insert;
    std::string columns, marks;
    for (const JournalField& field : record.fields) {
        columns += (columns.empty() ? "" : ", ") + *names.Quote(field.column);
        marks += marks.empty() ? "?" : ", ?";
        const std::optional<SqlValue> value = Bind(field);
        // Keeps the first failure for the log. The empty value pushed below holds the place, so
        // parameters and marks stay equal in number.
        if (!value && !insert.bind_failure)
            insert.bind_failure = "Cannot bind field " + field.column + " of type \"" + field.type + "\"";
        insert.params.push_back(value.value_or(SqlValue{}));
    }
    insert.sql = "INSERT INTO " + *names.Quote(record.table) + " (" + columns + ") VALUES (" + marks + ")";
    return insert;
}

std::string Create_Journal_Sql(const std::string& table, const SqlName& names, const std::string& date_type) {
    // The columns are fixed and do not follow the record's fields. A null type stands for the date
    // type of the current database, passed in by the caller.
    static constexpr std::pair<const char*, const char*> kColumns[] = {
        {"nomzap", "integer"},       {"timereg", "char (8)"},
        {"podst", "char (32)"},      {"deistv", "char (80)"},
        {"element", "char (32)"},    {"prichina", "char (64)"},
        {"dispetcher", "char (32)"}, {"comment", "char (64)"},
        {"types", "integer"},        {"DTa", nullptr},
        {"datepriem", nullptr},      {"Tip", "integer"},
        {"datekvit", nullptr}};
    std::string sql = "CREATE TABLE " + *names.Quote(table) + " (";
    for (const auto& [name, type] : kColumns)
        sql += (name == kColumns[0].first ? "" : ", ") + *names.Quote(name) + " " + (type ? type : date_type);
    return sql + ")";
}

}  // namespace

void LoaderScans::ScanJournal() {
    // `shown` is the folder as configured and serves the log message alone; the files are reached
    // through InputFolder(). A missing folder is logged without ending the scan.
    std::string shown = context_.settings.dir_input;
    if (shown.empty() || shown.back() != '\\')
        shown += '\\';
    if (!std::filesystem::is_directory(context_.InputFolder()))
        context_.log.Log("Нет такой директории: " + shown);
    const std::vector<std::string> names = Begin_Scan(".Rg");
    context_.hooks.SetWriting(true);
    for (const std::string& name : names)
        Handle_Journal(context_.InputFolder() + name);
    context_.hooks.SetWriting(false);
}

// Stores one event and then deletes its file. The names are checked before any SQL is built, the
// table is created before the insert, and the file goes last, so a failure on the way leaves it in
// the folder.
void LoaderScans::Handle_Journal(const std::string& path) {
    JournalRecord record;
    try {
        const std::optional<std::vector<std::string>> lines = Read_Input_File(path);
        if (!lines)
            return;
        record = Read_Journal_File(*lines);
    } catch (const FileFormatError& error) {
        Set_Aside(path, error.what());
        return;
    }
    const std::string delete_failure = "Ошибка удления " + record.table;
    // Checked before the connection, since a file already stored just needs deleting and can go
    // while the database is closed. It must also precede the insert, or the event would be stored
    // twice.
    if (undeleted_.Contains(path)) {
        Delete_Stored(path, delete_failure);
        return;
    }
    if (!context_.db.IsOpen())
        return;
    const SqlName names = context_.Names();
    if (!names.Accepts(record.table)) {
        Log_Refused_Name(context_.log, record.table);
        return;
    }
    for (const JournalField& field : record.fields)
        if (!names.Accepts(field.column)) {
            Log_Refused_Name(context_.log, field.column);
            return;
        }
    // A bind failure is held back until the insert's turn, so the table is created and the switch
    // state recorded even for a record that cannot be bound.
    const JournalInsert insert = Build_Insert(record, names);
    // While `hold` is set a missing table is not created; the insert below is still tried.
    if (!tables_.Exists(record.table) && !context_.state.hold &&
        !context_.db.Exec(
            Create_Journal_Sql(record.table, names, context_.CurrentDialect().DateTimeColumnType()))) {
        context_.log.Log("Ошибка создании таблицы reg=" + record.table);
        context_.state.hold = true;
        return;
    }
    const std::string podst = Field_Value(record, "podst");
    const std::string element = Field_Value(record, "element");
    // A failure in here raises and skips the insert, leaving the file. Handling the file again
    // sets the same state once more, which does no harm.
    if (!podst.empty() && !element.empty())
        Record_Switch_State(context_, tables_, podst, element, Field_Value(record, "deistv"));
    // With a bind failure the insert is not sent, and the log gets an error made up here with code
    // 0, because LastError() would belong to some other statement.
    if (insert.bind_failure || !context_.db.Exec(insert.sql, insert.params)) {
        ++context_.state.err_count;
        context_.log.Log("Ошибка выполнения запроса " + record.table);
        context_.log.LogDbError(insert.bind_failure ? DbError{0, *insert.bind_failure, "dbfeeder"}
                                                    : context_.db.LastError());
        context_.state.hold = true;
        return;
    }
    Delete_Stored(path, delete_failure);
}

void LoaderScans::ScanAcknowledgements() {
    for (const std::string& name : Begin_Scan(".kwt"))
        Handle_Acknowledgement(context_.InputFolder() + name);
}

// Runs all lines of the file as one batch. The file is removed after success, stays in place when
// the connection is lost, and is set aside on any other database error.
void LoaderScans::Handle_Acknowledgement(const std::string& path) {
    const std::optional<std::vector<std::string>> lines = Read_Input_File(path);
    if (!lines || !context_.db.IsOpen())
        return;
    const Dialect dialect = context_.CurrentDialect();
    // Where acknowledgements are not supported the file is still removed below, so the message is
    // not repeated for it at each scan.
    if (!dialect.AcknowledgementsAllowed()) {
        context_.log.Log(
            "В провайдере OLE.JET.4.0 не поддерживается функция архивирования времени квитирования.");
    } else {
        std::string batch;
        for (const std::string& line : *lines) {
            // Dates are rewritten line by line, before joining, because the rewrite handles one
            // literal per line and counts its characters from that line's start.
            batch += dialect.RewritesAcknowledgementDates()
                         ? Rewrite_Acknowledgement_Line(line,
                                                        [&dialect](std::string_view date) {
                                                            return dialect.AcknowledgementDate(date);
                                                        })
                         : line;
            batch += "\r\n";
        }
        if (!context_.db.ExecBatch(batch)) {
            const DbError& error = context_.db.LastError();
            // Must be told apart before the error count: a lost connection says nothing about the
            // statements, so it is neither counted nor a reason to set the file aside.
            if (error.code == kE_FAIL) {
                // The connection went away: the statements are tried again at a later cycle.
                context_.log.Log("Нет соединения " + error.text);
                return;
            }
            ++context_.state.err_count;
            context_.log.Log("Ошибка сохранения информации о квитировании");
            context_.log.Log("Запрос: " + batch + " (конец запроса).");
            context_.log.LogDbError(error);
            // The same statements would fail again, but the acknowledgements are kept for a person.
            Set_Aside(path, error.text, "не выполнен");
            return;
        }
    }
    std::error_code error;
    // The order matters: if Sync fails, remove is not called and the file stays as the source of
    // the statements. A file that is already gone is logged as a failed deletion too.
    if (!context_.db.Sync() || !std::filesystem::remove(path, error) || error)
        context_.log.Log("Ошибка удления " + path);
}

}  // namespace dbfeeder
