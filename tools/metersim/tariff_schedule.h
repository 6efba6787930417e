#pragma once
// The tariff programme every simulated meter carries: three zones per month and day type that
// cover the whole day, sixteen holiday slots, and the day type of a date (0 Sunday .. 6 Saturday,
// 7 holiday). Energy is booked to the tariff of the zone a half hour starts in.
//   Working days, April..September: 07:00 780 min tariff 1, 20:00 180 min tariff 2, 23:00 480 min tariff 3
//   Working days, other months:     07:00 600 min tariff 1, 17:00 360 min tariff 2, 23:00 480 min tariff 3
//   Sundays, Saturdays, holidays:   07:00 960 min tariff 4, 23:00 480 min tariff 3, 00:00 0 min tariff 1

#include <array>
#include <string_view>

namespace metersim {

struct TariffZone {
    int start_minute = 0;
    int duration = 0;  // minutes; 0 leaves the zone unused
    int tariff = 1;    // 1..4
};

constexpr int kHolidayType = 7;

std::array<TariffZone, 3> TariffZones(int month, int day_type);
// Slot 1..16 as "ddmm"; unused slots are "0000".
std::string_view Holiday(int slot);
int DayType(int year, int month, int day);
int TariffAt(int year, int month, int day, int minute_of_day);
// Start of the first zone of the tariff, or -1 when the tariff has no zone that day.
int SwitchOnMinute(int tariff, int month, int day_type);

}  // namespace metersim
