#pragma once
// The program's build handler: the address space made from the meter list.

#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_context.h"

namespace trelmo {

// Reloads the meter list, numbers the tags, enlarges the tables to the highest tag and adds one
// branch per meter with "Alarm", the selected parameters, "Opros_DEV" and "Date_Last_opros". Runs
// on the main thread through run_on_main, so it never overlaps the bridge or a polling start;
// rethrows there what failed on the main thread, and throws when the main thread did not run it.
void BuildTagTree(sOPC& root, const TagContext& context);

}  // namespace trelmo
