/*
 * Hands out the attributes of a group's items in blocks, reading the group's current list on each
 * call. Next, Skip and Reset share the position nextIndex under the enumerator's mutex. Next and
 * Skip lock that mutex first and then open an item pass on the group. The list may have become
 * shorter between calls, so they check the position against its present size.
 */
#include "trelmo/opc/item_enumerator.h"

#include <algorithm>

#include "platform/com/task_allocator.h"
#include "trelmo/opc/group.h"

namespace trelmo {

using namespace platform;

sOPCItemEnumerator::sOPCItemEnumerator(ComPtr<sOPCGroup> group) : group_(std::move(group)) {}

HRESULT sOPCItemEnumerator::Next(ULONG celt, OPCITEMATTRIBUTES** ppItemArray, ULONG* pceltFetched) {
    if (pceltFetched == nullptr || ppItemArray == nullptr)
        return E_INVALIDARG;
    *pceltFetched = 0;
    *ppItemArray = nullptr;
    if (celt == 0)
        return RPC_X_ENUM_VALUE_OUT_OF_RANGE;
    OPCITEMATTRIBUTES* records = CoTaskMemAllocArray<OPCITEMATTRIBUTES>(celt);
    if (records == nullptr)
        return E_OUTOFMEMORY;
    const std::lock_guard lock(mutex_);
    sOPCGroup::ItemPass pass(*group_.Get());
    const auto& items = group_->Items();
    // With 10 items, position 8 and celt 5 this gives 2. A position past the end gives 0, where
    // the unsigned subtraction would wrap.
    const std::size_t count =
        nextIndex >= items.size() ? 0 : std::min<std::size_t>(celt, items.size() - nextIndex);
    for (std::size_t i = 0; i < count; ++i) {
        if (!items[nextIndex + i]->GetOPCItemAttributes(records[i])) {
            // The failed record has freed and zeroed itself, so the undo starts at the one before
            // it: a failure at 2 clears 1, then 0.
            while (i > 0) {
                --i;
                CoTaskMemFree(records[i].szAccessPath);
                CoTaskMemFree(records[i].szItemID);
                VariantClear(&records[i].vEUInfo);
            }
            CoTaskMemFree(records);
            return E_OUTOFMEMORY;
        }
    }
    // Moves on only after the records are filled, so a call that ran out of memory can be repeated
    // from the same place.
    nextIndex += count;
    *ppItemArray = records;
    *pceltFetched = static_cast<ULONG>(count);
    return count == celt ? S_OK : S_FALSE;
}

HRESULT sOPCItemEnumerator::Skip(ULONG celt) {
    const std::lock_guard lock(mutex_);
    sOPCGroup::ItemPass pass(*group_.Get());
    const std::size_t size = group_->Items().size();
    // From 8 of 10, skipping 2 ends at 10 with S_OK; skipping 3 also ends at 10, but with S_FALSE.
    if (nextIndex + celt > size) {
        nextIndex = size;
        return S_FALSE;
    }
    nextIndex += celt;
    return S_OK;
}

HRESULT sOPCItemEnumerator::Reset() {
    const std::lock_guard lock(mutex_);
    nextIndex = 0;
    return S_OK;
}

HRESULT sOPCItemEnumerator::Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) {
    if (ppEnumItemAttributes == nullptr)
        return E_INVALIDARG;
    *ppEnumItemAttributes = nullptr;
    return CreateComObject<sOPCItemEnumerator>(IID_IEnumOPCItemAttributes,
                                               reinterpret_cast<void**>(ppEnumItemAttributes), group_);
}

}  // namespace trelmo
