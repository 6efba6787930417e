#include "hourview/table/month_table.h"

#include <algorithm>

#include "hourview/table/profile_field.h"
#include "platform/numfmt/number_format.h"

namespace hourview {
namespace {

std::string TwoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string ValueText(double value) {
    return value < 0 ? "-" : platform::FormatGeneral(value);
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// With data on day 30 but none on 31 the result is 30; a month without data after day 28 still
// gives 28.
int LastDay(const MonthFold& fold) {
    for (int day = kMonthDays; day > 28; --day)
        if (fold.DayHasData(day))
            return day;
    return 28;
}

}  // namespace

HourTable MakeMonthTable(const MonthFold& fold, const std::string& header_line, const std::string& captions,
                         const std::string& month_label) {
    const int days = LastDay(fold);
    // A first line without ";" still leaves the date column, so the grid and the reports keep a shape.
    const int columns = std::max<int>(1, std::count(header_line.begin(), header_line.end(), ';'));
    HourTable table(columns, days * kDayHours + 1);
    // Columns past the ones the defaults name stay without caption, rather than "0".
    const bool defaults = IsBlank(captions);
    for (int col = 0; col < columns; ++col)
        if (!defaults || col < HourTable::kFilledColumns)
            table.SetCell(col, 0, ProfileField(defaults ? kDefaultCaptions : captions, col + 1));
    for (int day = 1; day <= days; ++day)
        for (int hour = 0; hour < kDayHours; ++hour) {
            const int row = (day - 1) * kDayHours + hour + 1;
            table.SetCell(0, row, TwoDigits(day) + "." + month_label);
            table.SetCell(1, row, TwoDigits(hour) + ":00");
            const HourSlot& slot = fold.Slot(day, hour);
            if (!slot.has_data)
                continue;
            table.SetCell(2, row, ValueText(slot.energy));
            table.SetCell(3, row, ValueText(slot.power));
            table.SetCell(4, row, ValueText(slot.extra1));
            table.SetCell(5, row, ValueText(slot.extra2));
        }
    return table;
}

}  // namespace hourview
