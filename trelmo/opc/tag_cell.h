#pragma once
// A tag's cells in the tables (value, text, quality flag, type) and how a node is brought up to
// them: the core of the read handler, shared by single reads and the subscription watch.

#include <cstdint>
#include <optional>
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

// The stamp of the nodes one batch of reads changes: the clock is read once, at the first change,
// so a tick over thousands of nodes asks for the local time once, not once per node.
class BatchStamp {
  public:
    explicit BatchStamp(platform::TimeSource& clock) : clock_(clock) {}
    double operator()() {
        if (!now_)
            now_ = clock_.NowLocal();
        return *now_;
    }

  private:
    platform::TimeSource& clock_;
    std::optional<double> now_;
};

// One node's step of Refresh_Node, under its lock; true when it changed the node.
bool Bring_Up(BatchStamp& now, sOPCNodeValue& node, const TagCell& cell, bool& settled);

// Copies value and quality into the node, stamping it now, unless they equal what it holds; then
// `after` (count, value fields) in the same step, inside a pass that holds its locks in `locks`.
// Throws when the cached value cannot be compared.
template <class After>
NodeRefresh Refresh_Node(NodeLocks& locks, BatchStamp& now, sOPCNode& n, const TagCell& cell, After&& after) {
    NodeRefresh result;
    result.changes = n.Change(
        locks, [&](sOPCNodeValue& node) { return Bring_Up(now, node, cell, result.settled); }, after);
    return result;
}
inline NodeRefresh Refresh_Node(NodeLocks& locks, BatchStamp& now, sOPCNode& n, const TagCell& cell) {
    return Refresh_Node(locks, now, n, cell, [](uint32_t, sOPCNodeValue&) {});
}

// Leaves a node as a failed read does: empty, stamped now, out of service.
void Mark_Read_Failed(platform::TimeSource& clock, sOPCNode& n);

}  // namespace trelmo
