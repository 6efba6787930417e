#pragma once
// The value cell of the current-data page.

#include <cstdint>
#include <string>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

inline constexpr char kNoData[] = "Нет данных";
inline constexpr char kNoLink[] = "Нет связи со счетчиком";

// What the value at tag `t` of a parameter with catalogue entry `entry` of `meter` shows: with good
// quality the text, the date and time or the number; otherwise no data, or no link while the
// meter's "Alarm" reads 1. A tag outside the tables has no data.
struct CellValue {
    enum class Kind { no_data, no_link, text, date, number } kind;
    double number = 0;                  // the date or the number
    const std::string* text = nullptr;  // the text, in the tables
};
CellValue Cell_Value(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t);

// The number of a cell as the page shows it: two decimals, plain ASCII.
std::string Number_Text(double value);

// The cell's value in UTF-8: the text, the date and time or the number with two decimals, kNoData
// or kNoLink.
std::string Value_Text(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t);

}  // namespace trelmo
