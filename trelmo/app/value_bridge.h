#pragma once
// The value bridge: stores what a polling thread publishes in the value tables and the tag table,
// spreads the values of multi-value answers over their tags and writes the grid row of the meter
// on display. Runs on the main thread while the publishing thread waits.

#include "trelmo/meter/value_sink.h"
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

// Stores one publication, which must come from a thread of the current polling run (the caller
// drops publications of threads of a stopped run: their tag numbers may since have been given to
// other meters). The caller holds the write side of the tables' guard (tables_guard.h), so web pages
// never see a half-stored publication. A tag number outside the tables is not stored.
PublishResult Out_To_OPC_Main(const BridgeTarget& target, const Publication& p);

}  // namespace trelmo
