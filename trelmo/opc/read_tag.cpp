#include <functional>
#include <span>
#include <stdexcept>
#include <vector>

#include "trelmo/opc/tag_cell.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo {

void ReadTag(const TagContext& context, sOPCNode& n) {
    TagCell cell;
    {
        const auto lock = context.guard.Read();
        if (!Read_Cell(context.tables, n.Ident, cell))
            throw std::out_of_range("tag number outside the tables");
    }
    NodeLocks locks;
    BatchStamp now(context.clock);
    Refresh_Node(locks, now, n, cell);
}

void ReadTags(const TagContext& context, std::span<sOPCNode* const> nodes,
              const std::function<void(sOPCNode&)>& failed) {
    std::vector<TagCell> cells(nodes.size());
    std::vector<bool> found(nodes.size());
    {
        // One hold of the guard for the whole batch keeps the main thread waiting only briefly.
        const auto lock = context.guard.Read();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            found[i] = Read_Cell(context.tables, nodes[i]->Ident, cells[i]);
    }
    NodeLocks locks;
    BatchStamp now(context.clock);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        try {
            if (!found[i])
                throw std::out_of_range("tag number outside the tables");
            Refresh_Node(locks, now, *nodes[i], cells[i]);
        } catch (...) {
            // Marking the failure locks the node on its own.
            locks.Release();
            failed(*nodes[i]);
        }
    }
}

}  // namespace trelmo
