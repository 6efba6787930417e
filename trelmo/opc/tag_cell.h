#pragma once
// A tag's cells in the tables (value, text, quality flag, type) and how a node is brought up to
// them: the core of the read handler, shared by single reads and the subscription watch.

#include <cstdint>
#include <string>

#include "platform/clock/clock.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/opc_node.h"

namespace trelmo {

struct TagCell {
    double value = 0;
    std::string text;  // text tags only
    int32_t flag = kQualityGood;
    uint16_t type = 0;
};

// Call with the guard's read side held; false when the tag lies outside the tables.
bool Read_Cell(const Tables& tables, int32_t t, TagCell& cell);

// What bringing a node up to its cells left: the node's change count, and whether bringing it up
// to the same cells again would change nothing.
struct NodeRefresh {
    uint32_t changes = 0;
    bool settled = false;
};

// Copies value and quality into the node, stamping it now, unless they equal what it holds. Throws
// when the cached value cannot be compared.
NodeRefresh Refresh_Node(platform::TimeSource& clock, sOPCNode& n, const TagCell& cell);

// Leaves a node as a failed read does: empty, stamped now, out of service.
void Mark_Read_Failed(platform::TimeSource& clock, sOPCNode& n);

}  // namespace trelmo
