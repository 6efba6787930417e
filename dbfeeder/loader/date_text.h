#pragma once
// Date-time texts the loader reads: the system's short date and time in files, the ISO form that
// the database hands back.

#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime/ole_date.h"

namespace dbfeeder {

// "DD.MM.YYYY hh:nn:ss" and the shorter forms the system accepts: one-digit fields, a two-digit
// year, no seconds, or the date alone (midnight). Blanks around it are allowed.
std::optional<platform::DateTime> Parse_Date_Time_Text(std::string_view text);

// "YYYY-MM-DD hh:nn:ss" with an optional "T" instead of the blank and optional fractions.
std::optional<platform::DateTime> Parse_Db_Date_Time(std::string_view text);

// The system's short date and long time, "DD.MM.YYYY hh:nn:ss".
std::string Format_Date_Time_Text(const platform::DateTime& t);

double To_Ole(const platform::DateTime& t);
platform::DateTime From_Ole(double ole);

}  // namespace dbfeeder
