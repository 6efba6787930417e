#pragma once
// Half-hour profile lines folded into the hours of one month.

#include <array>
#include <optional>
#include <string>
#include <vector>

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
    // "mm.yy" of the last line of the latest hour that has data; empty when no line fell into any hour.
    std::optional<std::string> month_label;

    const HourSlot& Slot(int day, int hour) const { return slots[day - 1][hour]; }
    bool DayHasData(int day) const;
};

// Folds every line after the first (the header). A line belongs to day d and hour h when it is
// longer than 16 characters and its characters 1-2 and 10-11 are d and h as two digits; other lines
// are ignored. An hour with an unreadable or negative value in any of its lines keeps that value
// unknown, so a misread half never passes for the hour's total.
MonthFold FoldProfileLines(const std::vector<std::string>& lines);

}  // namespace hourview
