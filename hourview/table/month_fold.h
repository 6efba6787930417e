#pragma once
// Half-hour profile lines folded into the hours of one month.

#include <array>
#include <optional>
#include <string>

namespace hourview {

constexpr int kMonthDays = 31;
constexpr int kDayHours = 24;

// One hour of the month. Values below zero stand for "no number" and show as "-".
struct HourSlot {
    double energy = 0;  // sum of the hour's energies
    double power = 0;   // mean of the hour's powers
    double extra1 = 0;  // fourth field of the hour's first line
    double extra2 = 0;  // fifth field of the hour's first line
    std::string line;   // the last line that fell into the hour
    bool has_data = false;
    int count = 0;  // lines merged into the hour
};

struct MonthFold {
    std::array<std::array<HourSlot, kDayHours>, kMonthDays> slots;  // [day - 1][hour]

    const HourSlot& Slot(int day, int hour) const { return slots[day - 1][hour]; }
    bool DayHasData(int day) const;

    // Folds one line after the header (the first line). A line belongs to day d and hour h when it is
    // longer than 16 characters and its characters 1-2 and 10-11 are d and h as two digits; false for
    // any other line, which is left out. An hour with an unreadable or negative value in any of its
    // lines keeps that value unknown, so a misread half never passes for the hour's total.
    bool Add(const std::string& line);

    // "mm.yy" of the last line of the latest hour that has data; empty when no line fell into any hour.
    std::optional<std::string> MonthLabel() const;
};

}  // namespace hourview
