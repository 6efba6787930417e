/*
 * Turns date texts into platform::DateTime and back, and converts that to and from OLE date
 * numbers. Both parsers trim the text and walk it with one position that Digits and Take move
 * forward, share Read_Time for the clock part and hand the result to Valid. A text passes only
 * when it is consumed to its end and the date can be encoded; otherwise the caller gets an empty
 * optional.
 */
#include "dbfeeder/loader/date_text.h"

#include <cstdio>

#include "platform/ascii/ascii_text.h"

namespace dbfeeder {
namespace {

// Reads 1..max_digits decimal digits at `pos`.
std::optional<int> Digits(std::string_view text, std::size_t& pos, std::size_t max_digits,
                          std::size_t* count = nullptr) {
    // Reading stops at max_digits even when more digits follow, so a surplus digit stays at `pos`
    // and fails the caller's next check: in "01.02.20245" the last 5 stands where a blank must be.
    std::size_t n = 0;
    int value = 0;
    while (pos < text.size() && n < max_digits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++n;
    }
    if (count)
        *count = n;
    if (n == 0)
        return std::nullopt;
    return value;
}

bool Take(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// "hh:nn[:ss[.zzz]]" from `pos` to the end.
bool Read_Time(std::string_view text, std::size_t pos, platform::DateTime& t) {
    const auto hour = Digits(text, pos, 2);
    if (!hour || !Take(text, pos, ':'))
        return false;
    const auto minute = Digits(text, pos, 2);
    if (!minute)
        return false;
    t.hour = *hour;
    t.minute = *minute;
    if (Take(text, pos, ':')) {
        const auto second = Digits(text, pos, 2);
        if (!second)
            return false;
        t.second = *second;
        if (Take(text, pos, '.')) {
            std::size_t n = 0;
            // Nine digits still fit an int; a tenth would stay unread and fail the end check
            // below.
            const auto fraction = Digits(text, pos, 9, &n);
            if (!fraction)
                return false;
            int ms = *fraction;
            // Scales the digits to thousandths, cutting instead of rounding: ".5" goes 5, 50, 500
            // and ".1239" goes 1239, 123.
            for (; n > 3; --n)
                ms /= 10;
            for (; n < 3; ++n)
                ms *= 10;
            t.millisecond = ms;
        }
    }
    return pos == text.size();
}

std::optional<platform::DateTime> Valid(const platform::DateTime& t) {
    // The encoding serves as the range check here, and its number is dropped.
    if (!platform::EncodeDateTime(t))
        return std::nullopt;
    return t;
}

}  // namespace

std::optional<platform::DateTime> Parse_Date_Time_Text(std::string_view text) {
    text = platform::TrimBlanks(text);
    std::size_t pos = 0;
    platform::DateTime t;
    const auto day = Digits(text, pos, 2);
    if (!day || !Take(text, pos, '.'))
        return std::nullopt;
    const auto month = Digits(text, pos, 2);
    if (!month || !Take(text, pos, '.'))
        return std::nullopt;
    std::size_t year_digits = 0;
    const auto year = Digits(text, pos, 4, &year_digits);
    // Three digits have no reading as a year. The other short forms do: "5" is 2005, "49" is 2049
    // and "50" is 1950.
    if (!year || year_digits == 3)
        return std::nullopt;
    t.day = *day;
    t.month = *month;
    // Two-digit years fall into the fifty years either side of 2000, as the system reads them.
    t.year = year_digits == 4   ? *year
             : year_digits == 2 ? (*year < 50 ? 2000 + *year : 1900 + *year)
                                : *year + 2000;
    if (pos < text.size()) {
        if (text[pos] != ' ')
            return std::nullopt;
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (!Read_Time(text, pos, t))
            return std::nullopt;
    }
    return Valid(t);
}

std::optional<platform::DateTime> Parse_Db_Date_Time(std::string_view text) {
    text = platform::TrimBlanks(text);
    std::size_t pos = 0;
    platform::DateTime t;
    std::size_t n = 0;
    const auto year = Digits(text, pos, 4, &n);
    if (!year || n != 4 || !Take(text, pos, '-'))
        return std::nullopt;
    const auto month = Digits(text, pos, 2);
    if (!month || !Take(text, pos, '-'))
        return std::nullopt;
    const auto day = Digits(text, pos, 2);
    if (!day)
        return std::nullopt;
    t.year = *year;
    t.month = *month;
    t.day = *day;
    // One separator is taken, unlike the run of blanks allowed in file texts, so a second blank
    // makes Read_Time fail. A date alone skips both checks and keeps the default time.
    if (pos < text.size() && !(Take(text, pos, ' ') || Take(text, pos, 'T')))
        return std::nullopt;
    if (pos < text.size() && !Read_Time(text, pos, t))
        return std::nullopt;
    return Valid(t);
}

std::string Format_Date_Time_Text(const platform::DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

double To_Ole(const platform::DateTime& t) {
    // A date that cannot be encoded comes out as 0.0, the same number as the OLE zero date, so
    // callers cannot tell the two apart.
    return platform::EncodeDateTime(t).value_or(0.0);
}

platform::DateTime From_Ole(double ole) {
    return platform::DecodeDateTime(ole);
}

}  // namespace dbfeeder
