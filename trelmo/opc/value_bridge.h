#pragma once
// The value bridge: stores what a polling thread publishes in the value tables and the tag table,
// spreads the values of multi-value answers over their tags and writes the grid row of the meter
// on display. Runs on the main thread while the publishing thread waits.

#include <cstdint>
#include <string>

#include "trelmo/meter/polling_thread.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/grid_writer.h"

namespace trelmo {

// What the bridge writes on the main thread.
struct BridgeTarget {
    Tables& tables;
    const Catalogue& Params;
    GridWriter& grid;
};

// One publication of thread T, which must belong to the current polling run (the caller drops
// publications of threads of a stopped run: their tag numbers may since have been given to other
// meters). The caller holds the write side of the tables' guard (tables_guard.h), so web pages
// never see a half-stored publication. Reads T's answer state and marks in T's TypParOproshen the
// entries a group answer has filled. A tag number outside the tables is not stored.
void Out_To_OPC_Main(const BridgeTarget& target, TOpros_device& T, int32_t Tekush_Nomer,
                     int32_t GlobNomerPerem, double ValueNew, const std::string& New_String_ValueInTh,
                     int32_t NomerOf_Tag_OPC_of_Param2);

}  // namespace trelmo
