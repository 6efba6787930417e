#pragma once
// What a group's update ticks look at: its active, readable items in list order and the root's
// watch over their nodes, made anew at the first tick after the item list or an active flag changed.

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "trelmo/opc/node_watch.h"
#include "trelmo/opc/opc_item.h"
#include "trelmo/opc/opc_root.h"

namespace trelmo {

class Subscription {
  public:
    // The item list or an item's active flag changed.
    void Invalidate() { stale_.store(true, std::memory_order_release); }

    // Inside a pass over `items`, on the group's timer: refreshes the watched nodes and returns, in
    // list order, the items whose node changed since the previous call (all of them after a change
    // of the list).
    const std::vector<sOPCItem*>& Changed(sOPC& root, const std::vector<std::unique_ptr<sOPCItem>>& items);

  private:
    std::atomic<bool> stale_{true};
    std::vector<sOPCItem*> watched_;
    std::unique_ptr<NodeWatch> watch_;
    std::vector<std::size_t> positions_;
    std::vector<sOPCItem*> changed_;
};

}  // namespace trelmo
