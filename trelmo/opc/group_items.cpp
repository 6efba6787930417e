// IOPCItemMgt of sOPCGroup: adding, validating and removing items and setting their fields.

#include <algorithm>

#include "platform/com/guarded_call.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/group.h"
#include "trelmo/opc/item_enumerator.h"

namespace trelmo {

using namespace platform;

namespace {

// The out arrays of an item call: both or neither are handed to the client.
template <class Result>
class ItemCallArrays {
  public:
    // Members are initialized in declaration order, so ok_ can judge the two pointers set before
    // it. With with_results false, results_ stays null and that does not count as a failure.
    ItemCallArrays(DWORD count, bool with_results)
        : results_(with_results ? CoTaskMemAllocArray<Result>(count) : nullptr),
          errors_(CoTaskMemAllocArray<HRESULT>(count)),
          ok_(errors_ != nullptr && (!with_results || results_ != nullptr)) {}
    // Frees whatever was not handed over, so an early return or an exception leaks nothing; after
    // HandOver the moved pointers are null, which CoTaskMemFree ignores.
    ~ItemCallArrays() {
        CoTaskMemFree(results_);
        CoTaskMemFree(errors_);
    }
    ItemCallArrays(const ItemCallArrays&) = delete;
    ItemCallArrays& operator=(const ItemCallArrays&) = delete;

    bool ok() const { return ok_; }
    Result* results() const { return results_; }
    HRESULT* errors() const { return errors_; }

    // S_FALSE when an entry failed.
    HRESULT HandOver(DWORD count, Result** ppResults, HRESULT** ppErrors) {
        // Scanned before errors_ is given away. Callers write only the failed entries, so the
        // others must read S_OK from the allocation on. One unknown item among three gives
        // S_FALSE, and the client still gets the arrays.
        const bool any_error = std::any_of(errors_, errors_ + count, [](HRESULT e) { return e != S_OK; });
        if (ppResults != nullptr)
            *ppResults = std::exchange(results_, nullptr);
        *ppErrors = std::exchange(errors_, nullptr);
        return any_error ? S_FALSE : S_OK;
    }

  private:
    Result* results_;
    HRESULT* errors_;
    bool ok_;
};

// Shared by AddItems and ValidateItems so both report a node alike. hServer is not touched here,
// since a validated item has no handle.
void Describe(const sOPCNode& node, OPCITEMRESULT& result) {
    result.vtCanonicalDataType = node.vtCanonicalDataType;
    result.dwAccessRights = node.dwAccessRights;
}

}  // namespace

HRESULT sOPCGroup::AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                            HRESULT** ppErrors) {
    // Bad arguments are turned away before the out pointers are written; past this check they are
    // nulled first, so a later failure leaves the client no stale pointer to free.
    if (dwCount == 0 || pItemArray == nullptr || ppAddResults == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppAddResults = nullptr;
    *ppErrors = nullptr;
    return platform::GuardedCall([&]() -> HRESULT {
        ItemCallArrays<OPCITEMRESULT> out(dwCount, true);
        if (!out.ok())
            return E_OUTOFMEMORY;
        const auto lock = LockItemList();
        for (DWORD i = 0; i < dwCount; ++i) {
            const OPCITEMDEF& def = pItemArray[i];
            sOPCNode* node = Root().GetOPCNode(Utf16ToUtf8(WideView(def.szItemID)), -1);
            if (node == nullptr) {
                out.errors()[i] = OPC_E_UNKNOWNITEMID;
                continue;
            }
            // Each definition gets its own item and handle, even when two name the same node; the
            // constructor counts both on that node.
            auto item = std::make_unique<sOPCItem>(Root(), *node);
            item->stAccessPath = Utf16ToUtf8(WideView(def.szAccessPath));
            item->bActive = def.bActive != 0;
            item->hClient = def.hClient;
            item->vtRequestedDataType = def.vtRequestedDataType;
            // Only the item that finds the list empty starts the timer: adding three items to an
            // empty group starts it once, before the first is listed. RemoveItems stops it when
            // the list is empty again.
            if (FOPCItemList.empty())
                FTimer.Start();
            out.results()[i].hServer = item->ServerHandle();
            Describe(*node, out.results()[i]);
            ItemByHandle.emplace(item->ServerHandle(), item.get());
            FOPCItemList.push_back(std::move(item));
        }
        ItemChanges.Invalidate();
        return out.HandOver(dwCount, ppAddResults, ppErrors);
    });
}

// Runs the same lookup as AddItems but creates no item, so the group's list and the node's item
// count stay as they are and no list lock is taken. The BOOL argument is ignored.
HRESULT sOPCGroup::ValidateItems(DWORD dwCount, OPCITEMDEF* pItemArray, BOOL,
                                 OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) {
    if (dwCount == 0 || pItemArray == nullptr || ppValidationResults == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppValidationResults = nullptr;
    *ppErrors = nullptr;
    return platform::GuardedCall([&]() -> HRESULT {
        ItemCallArrays<OPCITEMRESULT> out(dwCount, true);
        if (!out.ok())
            return E_OUTOFMEMORY;
        for (DWORD i = 0; i < dwCount; ++i) {
            const sOPCNode* node = Root().GetOPCNode(Utf16ToUtf8(WideView(pItemArray[i].szItemID)), -1);
            if (node == nullptr)
                out.errors()[i] = OPC_E_UNKNOWNITEMID;
            else
                Describe(*node, out.results()[i]);
        }
        return out.HandOver(dwCount, ppValidationResults, ppErrors);
    });
}

HRESULT sOPCGroup::RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) {
    if (dwCount == 0 || phServer == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    return platform::GuardedCall([&]() -> HRESULT {
        ItemCallArrays<OPCITEMRESULT> out(dwCount, false);
        if (!out.ok())
            return E_OUTOFMEMORY;
        const auto lock = LockItemList();
        for (DWORD i = 0; i < dwCount; ++i) {
            // A handle listed twice succeeds the first time and fails the second: {7, 7} gives
            // S_OK, then OPC_E_INVALIDHANDLE, and the call returns S_FALSE.
            const auto found = ItemByHandle.find(phServer[i]);
            if (found == ItemByHandle.end()) {
                out.errors()[i] = OPC_E_INVALIDHANDLE;
                continue;
            }
            const sOPCItem* item = found->second;
            ItemByHandle.erase(found);
            // Dropping the list entry destroys the item, whose destructor uncounts it on the node;
            // the map holds only a bare pointer, so its entry has to go as well.
            std::erase_if(FOPCItemList, [item](const auto& listed) { return listed.get() == item; });
        }
        if (FOPCItemList.empty())
            FTimer.Stop();
        ItemChanges.Invalidate();
        return out.HandOver(dwCount, nullptr, ppErrors);
    });
}

// Common body of the field setters: `set` runs for each handle that is found and gets its index,
// so a caller can pick the matching entry of a parallel array. A handle given twice is set twice,
// and the later value stays.
HRESULT sOPCGroup::ForEachHandle(DWORD dwCount, const OPCHANDLE* phServer, HRESULT** ppErrors,
                                 const std::function<void(sOPCItem&, DWORD index)>& set) {
    if (dwCount == 0 || phServer == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    ItemCallArrays<OPCITEMRESULT> out(dwCount, false);
    if (!out.ok())
        return E_OUTOFMEMORY;
    // Only finding the items needs the pass; each setter stores one atomic field.
    ItemPass pass(*this);
    for (DWORD i = 0; i < dwCount; ++i) {
        sOPCItem* item = GetOPCItem(phServer[i]);
        if (item == nullptr)
            out.errors()[i] = OPC_E_INVALIDHANDLE;
        else
            set(*item, i);
    }
    return out.HandOver(dwCount, nullptr, ppErrors);
}

HRESULT sOPCGroup::SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) {
    const HRESULT hr = ForEachHandle(dwCount, phServer, ppErrors,
                                     [bActive](sOPCItem& item, DWORD) { item.bActive = bActive != 0; });
    // Called once the flags are stored, whatever the result, as some items may have changed even
    // with S_FALSE.
    ItemChanges.Invalidate();
    return hr;
}

HRESULT sOPCGroup::SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                                    HRESULT** ppErrors) {
    if (phClient == nullptr)
        return E_INVALIDARG;
    return ForEachHandle(dwCount, phServer, ppErrors,
                         [phClient](sOPCItem& item, DWORD i) { item.hClient = phClient[i]; });
}

HRESULT sOPCGroup::SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                                HRESULT** ppErrors) {
    if (pRequestedDatatypes == nullptr)
        return E_INVALIDARG;
    // SetRequestedDataType takes any type, so the only per-item error is an unknown handle.
    return ForEachHandle(dwCount, phServer, ppErrors, [pRequestedDatatypes](sOPCItem& item, DWORD i) {
        item.SetRequestedDataType(pRequestedDatatypes[i]);
    });
}

HRESULT sOPCGroup::CreateEnumerator(REFIID, LPUNKNOWN* ppUnk) {
    if (ppUnk == nullptr)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    // S_FALSE is a success code, so a client has to check for the null pointer before using it.
    if (ItemCount() == 0)
        return S_FALSE;
    return platform::GuardedCall([&]() -> HRESULT {
        *ppUnk = MakeComObject<sOPCItemEnumerator>(ComPtr<sOPCGroup>(this)).Detach()->GetUnknown();
        return S_OK;
    });
}

}  // namespace trelmo
