/*
 * Converts the table's date texts to calendar dates, and those to the serial number or ISO text
 * that spreadsheet files store.
 */
#include "hourview/report/table_date.h"

#include <cstdio>

namespace hourview {
namespace {

// Returns 0 to 99, or -1 when either character is no digit. The caller ensures that at + 1 lies
// inside the text.
int TwoDigits(const std::string& text, std::size_t at) {
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9')
        return -1;
    return (high - '0') * 10 + (low - '0');
}

}  // namespace

std::optional<platform::DateTime> TableDate(const std::string& text) {
    if (text.size() != 8 || text[2] != '.' || text[5] != '.')
        return std::nullopt;
    const int day = TwoDigits(text, 0), month = TwoDigits(text, 3), year = TwoDigits(text, 6);
    // Profile files carry two-digit years of this century.
    if (day < 0 || month < 0 || year < 0 || !platform::IsValidDate(2000 + year, month, day))
        return std::nullopt;
    platform::DateTime date;
    date.year = 2000 + year;
    date.month = month;
    date.day = day;
    return date;
}

double DateSerial(const platform::DateTime& date) {
    // A date that cannot be encoded gives 0 instead of an error.
    return platform::EncodeDateTime(date).value_or(0);
}

std::string IsoDate(const platform::DateTime& date) {
    // Ten characters and the terminator fit for four-digit years.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

}  // namespace hourview
