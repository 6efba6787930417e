#pragma once
// The operator's edits of the modem list: a modem appended, a modem deleted. Take the list's lock
// around them while polling threads may read it.

#include <cstdint>

#include "trelmo/gsm/modem_list.h"

namespace trelmo {

// Counts one more modem and returns its index; 0 when the table of 140 is full.
int32_t Append_Modem(ModemList& list);

// The last modem's record takes the place of modem `nomer`, and the count drops by one.
void Delete_Modem(ModemList& list, int32_t nomer);

}  // namespace trelmo
