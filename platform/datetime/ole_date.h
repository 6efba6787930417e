#pragma once
// OLE dates (days since 1899-12-30 as a double, the fraction being the time of day) and the
// date-time texts the files and pages use.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DateTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool IsValidDate(int year, int month, int day);

// Empty when a field is out of range or the date does not exist.
std::optional<double> EncodeDateTime(const DateTime& dt);

// Rounds to the nearest millisecond, so a value written and read back keeps its second.
DateTime DecodeDateTime(double ole);

// Local time of a clock reading as an OLE date, and back.
double ToOleLocal(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point FromOleLocal(double ole);

// "dd.mm.yy hh:nn" (profile files)
std::string FormatProfileStamp(double ole);
// "DD.MM.YYYY hh:nn:ss" (hand-off files)
std::string FormatHandoffStamp(double ole);
// System short date "dd.MM.yyyy" and long time "HH:mm:ss".
std::string FormatShortDate(double ole);
std::string FormatLongTime(double ole);
// Short date, a blank and long time; the time is left out at midnight, as the system's
// date-time text does.
std::string FormatDateTimeText(double ole);

// Seconds since midnight as "HH:mm:ss" and back; parsing accepts "H:m:s" and "H:m" and
// rejects anything outside a day.
std::string FormatTimeOfDay(int32_t seconds);
std::optional<int32_t> ParseTimeOfDay(std::string_view text);

}  // namespace platform
