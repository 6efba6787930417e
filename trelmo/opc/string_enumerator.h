#pragma once
// sOPCStringEnumerator: the IEnumString the server hands out for browse results and group names.
// Each enumerator and its clones share one immutable copy of the strings, so a clone keeps working
// after the first is released.

#include "platform/com/string_enumerator.h"

namespace trelmo {

using sOPCStringEnumerator = platform::StringEnumerator;

}  // namespace trelmo
