/*
 * Works out which tariff applies at a given date and time from zones fixed in code. DayType turns
 * a date into a day type, holidays taking precedence over weekdays; TariffZones picks three zones
 * by month and day type, and the two lookups scan them in order.
 */
#include "tools/metersim/tariff_schedule.h"

#include <algorithm>

#include "tools/metersim/civil_time.h"

namespace metersim {
namespace {

constexpr std::string_view kHolidays[16] = {"0101", "0201", "0301", "0401", "0501", "0601", "0701", "0801",
                                            "2302", "0803", "0105", "0905", "1206", "0411", "0000", "0000"};

bool IsHoliday(int month, int day) {
    char ddmm[4] = {static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10),
                    static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
    // The fixed array is compared as text without a year: 23 February becomes "2302" and matches
    // every year.
    return std::find(std::begin(kHolidays), std::end(kHolidays), std::string_view(ddmm, 4)) !=
           std::end(kHolidays);
}

}  // namespace

std::array<TariffZone, 3> TariffZones(int month, int day_type) {
    if (day_type == 0 || day_type == 6 || day_type == kHolidayType)
        return {{{7 * 60, 960, 4}, {23 * 60, 480, 3}, {0, 0, 1}}};
    if (month >= 4 && month <= 9)
        return {{{7 * 60, 780, 1}, {20 * 60, 180, 2}, {23 * 60, 480, 3}}};
    return {{{7 * 60, 600, 1}, {17 * 60, 360, 2}, {23 * 60, 480, 3}}};
}

std::string_view Holiday(int slot) {
    return kHolidays[slot - 1];
}

int DayType(int year, int month, int day) {
    return IsHoliday(month, day) ? kHolidayType : WeekdayOfDay(DaysFromCivil(year, month, day));
}

int TariffAt(int year, int month, int day, int minute_of_day) {
    for (const TariffZone& zone : TariffZones(month, DayType(year, month, day))) {
        // Adding 1440 wraps past midnight: 01:00 against 23:00 gives (60 - 1380 + 1440) % 1440 =
        // 120, under 480.
        if ((minute_of_day - zone.start_minute + 1440) % 1440 < zone.duration)
            return zone.tariff;
    }
    return 1;
}

int SwitchOnMinute(int tariff, int month, int day_type) {
    for (const TariffZone& zone : TariffZones(month, day_type)) {
        // The duration test keeps the empty weekend zone from reporting tariff 1 at midnight.
        if (zone.tariff == tariff && zone.duration > 0)
            return zone.start_minute;
    }
    return -1;
}

}  // namespace metersim
