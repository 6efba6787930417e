#include "trelmo/opc/subscription.h"

#include <algorithm>
#include <utility>

namespace trelmo {

using namespace platform;

namespace {

constexpr std::size_t kAhead = 32;

}  // namespace


void UpdateArrays::Clear() {
    // Numbers own nothing.
    for (VARIANT& value : values)
        if (value.vt != VT_R8)
            VariantClear(&value);
    clients.clear();
    values.clear();
    qualities.clear();
    times.clear();
    errors.clear();
}

HRESULT UpdateArrays::MasterQuality() const {
    return std::all_of(qualities.begin(), qualities.end(), [](WORD q) { return q == OPC_QUALITY_GOOD; })
               ? S_OK
               : S_FALSE;
}

void Subscription::Take(std::size_t position, sOPCNodeValue& node) {
    // The item's half of the read: the node counts as read once an item took its value.
    node.InitCurrent = true;
    // Fetched while the watch goes on, so the pass over the taken values finds it at hand.
    __builtin_prefetch(watched_[position], 1);
    Taken& taken = taken_.emplace_back();
    taken.position = position;
    taken.LastUpdate = node.LastUpdate;
    taken.quality = node.Quality;
    taken.is_number = node.CurrentValue.vt() == VT_R8;
    if (taken.is_number) {
        taken.number = node.CurrentValue.get().dblVal;
    } else {
        taken.other = others_.size();
        others_.push_back(node.CurrentValue);
    }
}

UpdateArrays& Subscription::Changed(sOPC& root, const std::vector<std::unique_ptr<sOPCItem>>& items) {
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
        taken_.reserve(watched_.size());
    }
    arrays_.Clear();
    taken_.clear();
    others_.clear();
    watch_->Refresh(positions_, *this);
    const std::size_t count = taken_.size();
    arrays_.clients.reserve(count);
    arrays_.values.reserve(count);
    arrays_.qualities.reserve(count);
    arrays_.times.reserve(count);
    arrays_.errors.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The items lie apart in memory: fetching a few ahead overlaps the waits for them.
        if (k + kAhead < count)
            __builtin_prefetch(watched_[taken_[k + kAhead].position], 1);
        const Taken& taken = taken_[k];
        sOPCItem& item = *watched_[taken.position];
        item.FQuality.store(taken.quality, std::memory_order_relaxed);
        // An item whose node did not change since its last callback still holds the stamp it was
        // last sent with, or was never sent for holding it.
        if (taken.LastUpdate == item.FCallBackTime)
            continue;
        item.FCallBackTime = taken.LastUpdate;
        VARIANT& value = arrays_.values.emplace_back();  // zeroed: VT_EMPTY
        if (taken.is_number) {
            value.vt = VT_R8;
            value.dblVal = taken.number;
        } else {
            std::swap(value, *others_[taken.other].ptr());
        }
        arrays_.clients.push_back(item.hClient.load(std::memory_order_relaxed));
        arrays_.qualities.push_back(taken.quality);
        arrays_.times.push_back(to_utc_(taken.LastUpdate));
        arrays_.errors.push_back(S_OK);
    }
    return arrays_;
}

}  // namespace trelmo
