#pragma once
// Tag numbers of the meters' OPC nodes and the qualities they start with.

#include <cstdint>

#include "trelmo/model/tables.h"

namespace trelmo {

// Numbers every meter's nodes consecutively from 701 in slot order: branch, "Alarm", the selected
// parameters, "Opros_DEV", "Date_Last_opros", then one unused number. Returns that unused number
// of the last meter (700 without meters); every tag lies below it.
int32_t Assign_Tag_Numbers(Tables& tables);

// Every tag is "not read yet" except each meter's "Alarm", "Opros_DEV" and "Date_Last_opros",
// which start good.
void Init_Tag_Qualities(Tables& tables);

}  // namespace trelmo
