// IOPCSyncIO and IOPCAsyncIO2 of sOPCGroup: reads and writes now, or queued for the group timer.

#include <algorithm>
#include <cstring>

#include "platform/com/guarded_call.h"
#include "platform/com/task_allocator.h"
#include "trelmo/opc/data_access.h"
#include "trelmo/opc/group.h"

namespace trelmo {

using namespace platform;

namespace {

// Any code but S_OK counts, success codes such as S_FALSE included.
bool Any_Error(const HRESULT* errors, DWORD count) {
    return std::any_of(errors, errors + count, [](HRESULT e) { return e != S_OK; });
}

}  // namespace

// Problems with single items don't fail the call: for three readable items with the second handle
// unknown, errors[1] is OPC_E_INVALIDHANDLE, the other two are still read and the result is
// S_FALSE. An exception or a lack of memory drops everything read so far and leaves both outputs
// null.
HRESULT sOPCGroup::Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer,
                        OPCITEMSTATE** ppItemValues, HRESULT** ppErrors) {
    if (dwCount == 0 || phServer == nullptr || ppItemValues == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppItemValues = nullptr;
    *ppErrors = nullptr;
    OPCITEMSTATE* states = CoTaskMemAllocArray<OPCITEMSTATE>(dwCount);
    HRESULT* errors = CoTaskMemAllocArray<HRESULT>(dwCount);
    // Each value is cleared before its array goes, because a VARIANT can own memory such as a
    // BSTR. The null test covers a failed first allocation.
    const auto release = [&] {
        for (DWORD i = 0; i < dwCount && states != nullptr; ++i)
            VariantClear(&states[i].vDataValue);
        CoTaskMemFree(states);
        CoTaskMemFree(errors);
    };
    if (states == nullptr || errors == nullptr) {
        release();
        return E_OUTOFMEMORY;
    }
    bool delivered = false;
    bool out_of_memory = false;
    try {
        // The pass keeps the item pointers valid for the loop, as items can't be removed until it
        // ends.
        ItemPass pass(*this);
        for (DWORD i = 0; i < dwCount && !out_of_memory; ++i) {
            sOPCItem* item = GetOPCItem(phServer[i]);
            if (item == nullptr) {
                errors[i] = OPC_E_INVALIDHANDLE;
            } else if (!item->ReadAble()) {
                states[i].wQuality = OPC_QUALITY_BAD;
                errors[i] = OPC_E_BADRIGHTS;
            } else if (dwSource == OPC_DS_DEVICE || FActive) {
                // A device read works for an inactive group too; a cache read then gets the
                // out-of-service quality below, which does not count as an error.
                out_of_memory = !item->GetOPCItemState(dwSource, states[i]);
                delivered = true;
            } else {
                states[i].wQuality = OPC_QUALITY_OUT_OF_SERVICE;
            }
        }
    } catch (...) {
        release();
        return E_UNEXPECTED;
    }
    if (out_of_memory) {
        release();
        return E_OUTOFMEMORY;
    }
    if (delivered) {
        // Runs after the pass has ended, and just when some item got as far as being read; a call
        // with nothing but bad handles leaves the time alone.
        const double now = Context.clock.NowLocal();
        FDataAccess->With([now](sOPCDataAccess& server) { server.Set_Last_Update(now); });
    }
    *ppItemValues = states;
    *ppErrors = errors;
    return Any_Error(errors, dwCount) ? S_FALSE : S_OK;
}

// Values are written one by one under a single pass, and those written before an exception are not
// undone. Bad handles and missing rights are noted per item, and the rest still go through.
HRESULT sOPCGroup::Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) {
    if (dwCount == 0 || phServer == nullptr || pItemValues == nullptr || ppErrors == nullptr)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    HRESULT* errors = CoTaskMemAllocArray<HRESULT>(dwCount);
    if (errors == nullptr)
        return E_OUTOFMEMORY;
    try {
        ItemPass pass(*this);
        for (DWORD i = 0; i < dwCount; ++i) {
            sOPCItem* item = GetOPCItem(phServer[i]);
            if (item == nullptr)
                errors[i] = OPC_E_INVALIDHANDLE;
            else if (!item->WriteAble())
                errors[i] = OPC_E_BADRIGHTS;
            else
                item->Write(pItemValues[i]);
        }
    } catch (...) {
        CoTaskMemFree(errors);
        return E_UNEXPECTED;
    }
    *ppErrors = errors;
    return Any_Error(errors, dwCount) ? S_FALSE : S_OK;
}

bool sOPCGroup::HasCallback() {
    const std::lock_guard lock(CallbackLock);
    return static_cast<bool>(FDataCallback);
}

// The ID is read before the push, because afterwards the request belongs to the list and the timer
// may already have run and destroyed it.
HRESULT sOPCGroup::Queue(std::unique_ptr<sOPCAsyncIO2> request, DWORD* pdwCancelID) {
    *pdwCancelID = request->CancelID();
    const std::lock_guard lock(QueueLock);
    AsyncIOList.push_back(std::move(request));
    return S_OK;
}

HRESULT sOPCGroup::QueueRequest(sOPCMode mode, DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues,
                                DWORD dwTransactionID, DWORD* pdwCancelID, HRESULT** ppErrors) {
    // Checked before the arguments, so without an advised sink the client hears that first,
    // whatever else it passed.
    if (!HasCallback())
        return CONNECT_E_NOCONNECTION;
    if (dwCount == 0 || dwTransactionID == 0 || phServer == nullptr || pdwCancelID == nullptr ||
        ppErrors == nullptr || (mode == sOPCMode::omWrite && pItemValues == nullptr))
        return E_INVALIDARG;
    *ppErrors = nullptr;
    return platform::GuardedCall([&]() -> HRESULT {
        auto request = std::make_unique<sOPCAsyncIO2>(*this, mode, dwTransactionID, OPC_DS_DEVICE);
        // The request runs from the group timer, possibly after this call has returned, so it
        // takes its own copy of the handles; the client's array may be gone by then.
        request->hServer.assign(phServer, phServer + dwCount);
        if (mode == sOPCMode::omWrite)
            for (DWORD i = 0; i < dwCount; ++i)
                request->ItemValues.emplace_back(pItemValues[i]);
        // Handles are checked when the request runs; until then every entry is fine.
        HRESULT* errors = CoTaskMemAllocArray<HRESULT>(dwCount);
        if (errors == nullptr)
            return E_OUTOFMEMORY;
        *ppErrors = errors;
        return Queue(std::move(request), pdwCancelID);
    });
}

HRESULT sOPCGroup::Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                        HRESULT** ppErrors) {
    return QueueRequest(sOPCMode::omRead, dwCount, phServer, nullptr, dwTransactionID, pdwCancelID, ppErrors);
}

HRESULT sOPCGroup::Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                         DWORD* pdwCancelID, HRESULT** ppErrors) {
    return QueueRequest(sOPCMode::omWrite, dwCount, phServer, pItemValues, dwTransactionID, pdwCancelID,
                        ppErrors);
}

HRESULT sOPCGroup::Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) {
    if (!HasCallback())
        return CONNECT_E_NOCONNECTION;
    if (dwTransactionID == 0 || pdwCancelID == nullptr)
        return E_INVALIDARG;
    if (!FActive)
        return E_FAIL;
    {
        ItemPass pass(*this);
        // An empty list also ends here, since none_of is true for it. The pass ends with this
        // block, before the request is queued.
        if (std::none_of(FOPCItemList.begin(), FOPCItemList.end(),
                         [](const auto& item) { return item->bActive.load(); }))
            return E_FAIL;
    }
    return platform::GuardedCall([&]() -> HRESULT {
        return Queue(std::make_unique<sOPCAsyncIO2>(*this, sOPCMode::omRefresh, dwTransactionID, dwSource),
                     pdwCancelID);
    });
}

HRESULT sOPCGroup::Cancel2(DWORD dwCancelID) {
    // QueueLock keeps Timer() from taking out and destroying the request while its flag is set. A
    // request already taken out is not found and gives E_FAIL; a cancelled one stays queued until
    // Timer() reaches it.
    const std::lock_guard lock(QueueLock);
    const auto found =
        std::find_if(AsyncIOList.begin(), AsyncIOList.end(),
                     [dwCancelID](const auto& request) { return request->CancelID() == dwCancelID; });
    if (found == AsyncIOList.end())
        return E_FAIL;
    (*found)->FCancelFlag = true;
    return S_OK;
}

HRESULT sOPCGroup::SetEnable(BOOL bEnable) {
    // Timer() passes the flag along as it starts each request, so a change also reaches those
    // queued before it.
    CallBackEnabled = bEnable != 0;
    return S_OK;
}

HRESULT sOPCGroup::GetEnable(BOOL* pbEnable) {
    if (pbEnable == nullptr)
        return E_INVALIDARG;
    *pbEnable = CallBackEnabled ? -1 : 0;
    return S_OK;
}

}  // namespace trelmo
