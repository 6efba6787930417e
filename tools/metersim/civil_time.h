#pragma once
// Meter time is civil local time counted in seconds from 1970-01-01 00:00 (no time zone, no
// daylight saving): what the meter's own clock shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace metersim {

struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
std::int64_t DaysFromCivil(int year, int month, int day);
// 0 is Sunday, as the meter numbers its day types.
int WeekdayOfDay(std::int64_t days);

std::int64_t SecondsFromCivil(const CivilTime& t);
CivilTime CivilFromSeconds(std::int64_t seconds);

// "YYYY-MM-DDThh:mm:ss" (a blank may stand for the "T"); empty when malformed or impossible.
std::optional<std::int64_t> ParseCivil(std::string_view text);
// "YYYY-MM-DD hh:mm:ss"
std::string FormatCivil(std::int64_t seconds);

}  // namespace metersim
