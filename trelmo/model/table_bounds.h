#pragma once
// Counts the file writers and loaders walk by, kept within what the tables really hold, so a
// record or count out of step with the tables is never read past its end.

#include <algorithm>
#include <cstddef>

#include "trelmo/model/tables.h"

namespace trelmo {

// Meters in slots 1.. of both Meters and Telefony, at most Kol_SET4TM.
inline std::size_t MeterCount(const Tables& tables) {
    const std::size_t slots = std::min(tables.Meters.size(), tables.Telefony.size());
    return std::min(static_cast<std::size_t>(std::max(tables.Kol_SET4TM, 0)), slots > 0 ? slots - 1 : 0);
}

// Selected parameters of a meter within its arrays.
inline int32_t SelectedCount(const TSET4TM& meter) {
    return std::clamp(meter.Kol_Params, 0, kMaxParams);
}

}  // namespace trelmo
