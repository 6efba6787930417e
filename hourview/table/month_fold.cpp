#include "hourview/table/month_fold.h"

#include <string_view>
#include <vector>

#include "hourview/table/profile_field.h"
#include "hourview/table/utf8_text.h"

namespace hourview {
namespace {

// The lines are UTF-8 while positions count characters, as they did in the 8-bit file. Returns the
// byte offsets of the first `count` characters; fewer when the line is shorter.
std::vector<std::size_t> CharOffsets(std::string_view line, std::size_t count) {
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < line.size() && offsets.size() < count; ++i)
        if (!IsUtf8Continuation(line[i]))
            offsets.push_back(i);
    return offsets;
}

// The two-digit number at 0-based character `at`; -1 unless both characters are digits.
int TwoDigits(std::string_view line, const std::vector<std::size_t>& offsets, std::size_t at) {
    const char high = line[offsets[at]];
    const char low = line[offsets[at + 1]];
    if (high < '0' || high > '9' || low < '0' || low > '9')
        return -1;
    return (high - '0') * 10 + (low - '0');
}

// Unknown (negative) stays unknown: one bad half makes the hour's value unknown.
double Merge(double folded, double value, double merged) {
    return folded < 0 || value < 0 ? -1.0 : merged;
}

void AddLine(HourSlot& slot, const std::string& line) {
    const double energy = ProfileValue(line, 2);
    const double power = ProfileValue(line, 3);
    if (slot.has_data) {
        slot.energy = Merge(slot.energy, energy, slot.energy + energy);
        slot.power = Merge(slot.power, power, (power + slot.count * slot.power) / (slot.count + 1));
    } else {
        slot.energy = energy;
        slot.power = power;
        slot.extra1 = ProfileValue(line, 4);
        slot.extra2 = ProfileValue(line, 5);
    }
    slot.line = line;
    slot.count += 1;
    slot.has_data = true;
}

}  // namespace

bool MonthFold::DayHasData(int day) const {
    for (const HourSlot& slot : slots[day - 1])
        if (slot.has_data)
            return true;
    return false;
}

bool MonthFold::Add(const std::string& line) {
    constexpr std::size_t kMinChars = 17;  // "longer than 16 characters"
    const std::vector<std::size_t> at = CharOffsets(line, kMinChars);
    if (at.size() < kMinChars)
        return false;
    const int day = TwoDigits(line, at, 0);
    const int hour = TwoDigits(line, at, 9);
    if (day < 1 || day > kMonthDays || hour < 0 || hour >= kDayHours)
        return false;
    AddLine(slots[day - 1][hour], line);
    return true;
}

std::optional<std::string> MonthFold::MonthLabel() const {
    // The label comes from the hour read last when the month is walked day by day, hour by hour.
    for (int day = kMonthDays; day >= 1; --day)
        for (int hour = kDayHours - 1; hour >= 0; --hour) {
            const HourSlot& slot = Slot(day, hour);
            if (slot.has_data) {
                const std::vector<std::size_t> at = CharOffsets(slot.line, 9);
                return slot.line.substr(at[3], at[8] - at[3]);
            }
        }
    return std::nullopt;
}

}  // namespace hourview
