/*
 * Turns the positions a node watch reports back into items. Items and nodes are collected in the
 * same loop, so position 2 of the watch is element 2 of watched_.
 */
#include "trelmo/opc/subscription.h"

namespace trelmo {

const std::vector<sOPCItem*>& Subscription::Changed(sOPC& root,
                                                    const std::vector<std::unique_ptr<sOPCItem>>& items) {
    // The flag is cleared before the items are looked at, so an Invalidate that arrives during the
    // rebuild stays set for the next call.
    if (stale_.exchange(false, std::memory_order_acq_rel))
        watch_.reset();
    // A watch that failed to be made is made at the next tick.
    if (!watch_) {
        watched_.clear();
        std::vector<sOPCNode*> nodes;
        for (const auto& item : items)
            if (item->bActive && item->ReadAble()) {
                watched_.push_back(item.get());
                nodes.push_back(&item->Node());
            }
        watch_ = root.Watch(std::move(nodes));
    }
    watch_->Refresh(positions_);
    changed_.clear();
    for (const std::size_t position : positions_)
        changed_.push_back(watched_[position]);
    return changed_;
}

}  // namespace trelmo
