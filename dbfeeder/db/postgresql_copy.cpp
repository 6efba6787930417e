#include "dbfeeder/db/postgresql_copy.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>

namespace dbfeeder {
namespace {

template <typename Number>
void Append_Number(std::string& out, Number number) {
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, number);
    out.append(text, end.ptr);
}

// Most values are what the meters give, in hundredths: such a number is written as its whole
// hundredths, which reads back as the same number as its shortest text does and costs a fraction
// of finding that text. Below 1e12 two such texts cannot stand for one number.
bool Append_Hundredths(std::string& out, double number) {
    if (!(std::fabs(number) < 1e12))
        return false;
    const double hundredths = std::round(number * 100);
    if (hundredths / 100 != number)
        return false;
    long long whole = static_cast<long long>(hundredths);
    if (whole < 0) {
        out += '-';
        whole = -whole;
    }
    Append_Number(out, whole / 100);
    const char cents[3] = {'.', static_cast<char>('0' + whole % 100 / 10),
                           static_cast<char>('0' + whole % 10)};
    out.append(cents, sizeof cents);
    return true;
}

}  // namespace

void Append_Copy_Text(std::string& out, const SqlValue& value) {
    if (const auto* i = std::get_if<long long>(&value)) {
        Append_Number(out, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        if (std::isnan(*d))
            out += "NaN";
        else if (std::isinf(*d))
            out += *d > 0 ? "Infinity" : "-Infinity";
        else if (!Append_Hundredths(out, *d))
            Append_Number(out, *d);  // the shortest text that reads back as the same number
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        for (const char c : *s) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    out += c;
            }
        }
    } else {
        out += "\\N";
    }
}

PostgreSqlCopy::Failure PostgreSqlCopy::Fail(const char* text) const {
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return {"", message, PQstatus(connection_) == CONNECTION_BAD};
}

void PostgreSqlCopy::Format(const TableRows& rows, std::string& out) {
    out.clear();
    if (rows.width == 0)
        return;
    const std::vector<SqlValue>& values = *rows.values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        Append_Copy_Text(out, values[i]);
        out += (i + 1) % rows.width == 0 ? '\n' : '\t';
    }
}

bool PostgreSqlCopy::Send(const std::string& text) {
    const bool sent = PQputCopyData(connection_, text.data(), static_cast<int>(text.size())) == 1;
    return PQputCopyEnd(connection_, sent ? nullptr : "rows not sent") == 1 && sent;
}

std::optional<PostgreSqlCopy::Failure> PostgreSqlCopy::Copy(const std::vector<TableRows>& tables) {
    if (tables.empty())
        return std::nullopt;
    // The names come quoted and checked: none can end its statement.
    std::string sql;
    for (const TableRows& rows : tables)
        sql += "COPY " + *rows.table + " (" + *rows.columns + ") FROM STDIN;";
    // What the driver left of its last statement (the end of a row-by-row result) is discarded
    // first, as PQexec does.
    while (PGresult* left = PQgetResult(connection_))
        PQclear(left);
    if (PQsendQuery(connection_, sql.c_str()) != 1)
        return Fail(PQerrorMessage(connection_));
    std::optional<Failure> failure;
    std::size_t next = 0;
    Format(tables[0], formatted_);
    // Every result is read, so that the connection is ready for the driver's next statement; after
    // an error the server skips the remaining statements.
    while (PGresult* result = PQgetResult(connection_)) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COPY_IN) {
            if (failure || next == tables.size()) {
                PQputCopyEnd(connection_, "rows not sent");
            } else {
                sending_.swap(formatted_);
                if (!Send(sending_))
                    failure = Fail(PQerrorMessage(connection_));
                // The next table's text is made while the server stores this one's rows.
                if (++next < tables.size())
                    Format(tables[next], formatted_);
            }
        } else if (status != PGRES_COMMAND_OK && !failure) {
            failure = Fail(PQresultErrorMessage(result));
            if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
                failure->sqlstate = state;
        }
        PQclear(result);
        if (PQstatus(connection_) == CONNECTION_BAD)
            break;
    }
    if (!failure && next < tables.size())
        failure = Fail("not every table was copied");
    if (failure)
        failure->lost = failure->lost || PQstatus(connection_) == CONNECTION_BAD;
    return failure;
}

}  // namespace dbfeeder
