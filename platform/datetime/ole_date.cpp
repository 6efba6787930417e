/*
 * Translates between calendar fields, OLE date numbers and system time, and formats or parses the
 * texts built on them. Dates pass through a count of days from 1970-01-01, shifted by a constant
 * to the OLE epoch. The formatters decode the number first, so they share its rounding to whole
 * milliseconds. The fraction of an OLE date is a time of day counted forward from midnight even
 * when the number is negative, so these values cannot be treated as a plain linear scale before
 * the epoch.
 */
#include "platform/datetime/ole_date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {
namespace {

// Days from 1970-01-01 to a civil date and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is taken to start in March, so January and February belong to the previous one and
    // a leap day falls at its end.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down; -1
    // belongs to era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0, 1 April gives 155 / 5 = 31, and 1 January
    // gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the count from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days passed so far, so that dividing by 365 does not reach
    // the next year too early.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, and the year is raised
    // again for them below.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

constexpr int64_t kOleEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01
constexpr int64_t kMsPerDay = 86400000;

std::string Printf(const char* format, int a, int b, int c, int d = 0, int e = 0, int f = 0) {
    // Callers may pass more numbers than their format uses; printf ignores the surplus. Output
    // longer than the buffer would be cut, not overrun.
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c, d, e, f);
    return buf;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<double> EncodeDateTime(const DateTime& dt) {
    if (!IsValidDate(dt.year, dt.month, dt.day) || dt.hour < 0 || dt.hour > 23 || dt.minute < 0 ||
        dt.minute > 59 || dt.second < 0 || dt.second > 59 || dt.millisecond < 0 || dt.millisecond > 999)
        return std::nullopt;
    // Subtracting the negative epoch adds 25569, so 1970-01-01 becomes 25569. For 1899-12-29 06:00
    // the days are -1 and the fraction 0.25, which gives -1.25.
    const double days = static_cast<double>(
        DaysFromCivil(dt.year, static_cast<unsigned>(dt.month), static_cast<unsigned>(dt.day)) - kOleEpochDays);
    const double fraction =
        ((dt.hour * 60.0 + dt.minute) * 60.0 + dt.second + dt.millisecond / 1000.0) / 86400.0;
    // Before the epoch the fraction still counts forward from midnight, as OLE dates do.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTime DecodeDateTime(double ole) {
    // The limit keeps the day count well inside int; NaN, infinities and anything larger yield a
    // default DateTime instead of an error.
    if (!std::isfinite(ole) || std::fabs(ole) > 3e6) return DateTime{};
    // Truncation, not floor, matches the encoding: -1.25 splits into day -1 and 0.25, which is
    // 06:00 on 1899-12-29.
    double whole = std::trunc(ole);
    int64_t ms = std::llround(std::fabs(ole - whole) * kMsPerDay);
    if (ms >= kMsPerDay) {  // rounding reached the next midnight
        ms -= kMsPerDay;
        whole += ole >= 0 ? 1 : -1;
    }
    DateTime dt;
    CivilFromDays(static_cast<int64_t>(whole) + kOleEpochDays, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(ms / 3600000);
    dt.minute = static_cast<int>(ms / 60000 % 60);
    dt.second = static_cast<int>(ms / 1000 % 60);
    dt.millisecond = static_cast<int>(ms % 1000);
    return dt;
}

double ToOleLocal(std::chrono::system_clock::time_point tp) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count();
    // Seconds round down for times before 1970: -500 ms becomes second -1 plus 500 ms, in step
    // with the millisecond expression below.
    std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
    localtime_r(&secs, &local);
    DateTime dt{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>((ms % 1000 + 1000) % 1000)};
    // EncodeDateTime rejects a second of 60, which would turn the whole result into 0.
    if (dt.second > 59) dt.second = 59;  // leap second
    return EncodeDateTime(dt).value_or(0.0);
}

std::chrono::system_clock::time_point FromOleLocal(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    std::tm local{};
    local.tm_year = dt.year - 1900;
    local.tm_mon = dt.month - 1;
    local.tm_mday = dt.day;
    local.tm_hour = dt.hour;
    local.tm_min = dt.minute;
    local.tm_sec = dt.second;
    // A negative value lets mktime work out whether daylight saving applies; 0 would force
    // standard time and shift summer dates by the saving.
    local.tm_isdst = -1;
    const std::time_t secs = std::mktime(&local);
    return std::chrono::system_clock::from_time_t(secs) + std::chrono::milliseconds(dt.millisecond);
}

std::string FormatProfileStamp(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    return Printf("%02d.%02d.%02d %02d:%02d", dt.day, dt.month, dt.year % 100, dt.hour, dt.minute);
}

std::string FormatHandoffStamp(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    return Printf("%02d.%02d.%04d %02d:%02d:%02d", dt.day, dt.month, dt.year, dt.hour, dt.minute, dt.second);
}

std::string FormatShortDate(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    return Printf("%02d.%02d.%04d", dt.day, dt.month, dt.year);
}

std::string FormatLongTime(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    return Printf("%02d:%02d:%02d", dt.hour, dt.minute, dt.second);
}

std::string FormatDateTimeText(double ole) {
    const DateTime dt = DecodeDateTime(ole);
    // Milliseconds are not looked at, so a value 0.4 s after midnight still prints as a date
    // alone.
    if (dt.hour == 0 && dt.minute == 0 && dt.second == 0) return FormatShortDate(ole);
    return FormatShortDate(ole) + " " + FormatLongTime(ole);
}

std::string FormatTimeOfDay(int32_t seconds) {
    // Expects a non-negative count. Hours are not wrapped at a day, so 90000 prints as "25:00:00".
    return Printf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::optional<int32_t> ParseTimeOfDay(std::string_view text) {
    // Seconds left out of the text stay 0.
    int fields[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Stops a field before a digit could be added to a three-digit value, so a long run of
            // digits cannot overflow int.
            if (fields[count] > 99) return std::nullopt;
            fields[count] = fields[count] * 10 + (c - '0');
            digits = true;
        } else if (c == ':' && digits && count < 2) {
            ++count;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    // The last field needs a digit and at least one colon must appear, so "7:" and "7" both fail.
    if (!digits || count < 1) return std::nullopt;
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
    // "7:30" gives 25200 + 1800 = 27000.
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

}  // namespace platform
