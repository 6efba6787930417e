#pragma once
// The value cell of the current-data page.

#include <cstdint>
#include <string>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace trelmo {

inline constexpr char kNoData[] = "Нет данных";
inline constexpr char kNoLink[] = "Нет связи со счетчиком";

// The value at tag `t` of a parameter with catalogue entry `entry` of `meter`, in UTF-8: with good
// quality the text, the date and time or the number with two decimals; otherwise kNoData, or kNoLink
// while the meter's "Alarm" reads 1. A tag outside the tables has no data.
std::string Value_Text(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t);

}  // namespace trelmo
