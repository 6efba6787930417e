#pragma once
// Grouping of a polling thread's meters by the telephone number they are reached at.

#include <cstdint>
#include <vector>

#include "trelmo/model/telephone.h"

namespace trelmo {

// Groups in slots 1..count (slot 0 unused), in the order their numbers first appear among the meter
// slots 1..Kol_Devices_In_Thread; each group lists its meter slots in arr[1..Kol_dev_on_telefon] and
// takes its init string from its first meter.
std::vector<TGroupTelefons> Make_Telef_List(const std::vector<TNomerTelefona>& NomerTelefona_Thread,
                                            int32_t Kol_Devices_In_Thread);

}  // namespace trelmo
