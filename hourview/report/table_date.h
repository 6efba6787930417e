#pragma once
// The table's date texts ("dd.mm.yy") as calendar dates, so that reports store them as dates.

#include <optional>
#include <string>

#include "platform/datetime/ole_date.h"

namespace hourview {

// "05.03.24" is 5 March 2024; empty for anything else, a date that does not exist included.
std::optional<platform::DateTime> TableDate(const std::string& text);

// The serial day number spreadsheets count dates by (days since 30 December 1899).
double DateSerial(const platform::DateTime& date);

// "2024-03-05", as OpenDocument writes a date value.
std::string IsoDate(const platform::DateTime& date);

}  // namespace hourview
