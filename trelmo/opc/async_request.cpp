#include "trelmo/opc/async_request.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/com/task_allocator.h"
#include "trelmo/opc/group.h"

namespace trelmo {
namespace {

using namespace platform;

// The five arrays a callback hands over, from the task allocator; values cleared when freed.
class ResultArrays {
  public:
    ResultArrays() = default;
    // A copy would free the same arrays twice.
    ResultArrays(const ResultArrays&) = delete;
    ResultArrays& operator=(const ResultArrays&) = delete;
    ~ResultArrays() {
        // Values are cleared before their array is freed, since strings or other data they own are
        // reached only through it. CoTaskMemFree ignores null, so the arrays a write never
        // allocates need no test.
        if (mVariant != nullptr)
            for (DWORD i = 0; i < count_; ++i)
                VariantClear(&mVariant[i]);
        CoTaskMemFree(mClientID);
        CoTaskMemFree(mVariant);
        CoTaskMemFree(mQuality);
        CoTaskMemFree(mTime);
        CoTaskMemFree(mError);
    }

    // Writes need no values, qualities or times.
    bool Allocate(DWORD count, bool values) {
        count_ = count;
        mClientID = CoTaskMemAllocArray<OPCHANDLE>(count);
        mError = CoTaskMemAllocArray<HRESULT>(count);
        if (values) {
            mVariant = CoTaskMemAllocArray<VARIANT>(count);
            mQuality = CoTaskMemAllocArray<WORD>(count);
            mTime = CoTaskMemAllocArray<FILETIME>(count);
        }
        // On false the callers give up without a callback, and the destructor releases the arrays
        // that were obtained.
        return mClientID != nullptr && mError != nullptr &&
               (!values || (mVariant != nullptr && mQuality != nullptr && mTime != nullptr));
    }

    // One delivered value, which the array takes over.
    void Deliver(DWORD i, const sOPCItem& item, ItemValue&& read) {
        VariantInit(&mVariant[i]);
        std::swap(mVariant[i], *read.value.ptr());
        mClientID[i] = item.hClient;
        mQuality[i] = read.quality;
        mTime[i] = to_utc_(read.LastUpdate);
    }

    // The whole quality word must match, so a good quality with substatus bits also gives S_FALSE.
    HRESULT MasterQuality() const {
        return std::all_of(mQuality, mQuality + count_, [](WORD q) { return q == OPC_QUALITY_GOOD; })
                   ? S_OK
                   : S_FALSE;
    }
    // A single entry other than S_OK is enough for S_FALSE, which tells the client to look at the
    // separate entries.
    HRESULT MasterError() const {
        return std::any_of(mError, mError + count_, [](HRESULT e) { return e != S_OK; }) ? S_FALSE : S_OK;
    }

    DWORD count_ = 0;
    OPCHANDLE* mClientID = nullptr;
    VARIANT* mVariant = nullptr;
    WORD* mQuality = nullptr;
    FILETIME* mTime = nullptr;
    HRESULT* mError = nullptr;

  private:
    LocalToUtc to_utc_;
};

}  // namespace

sOPCAsyncIO2::sOPCAsyncIO2(sOPCGroup& group, sOPCMode mode, DWORD transaction, OPCDATASOURCE source)
    : OPCGroup(group), OPCMode(mode), dwTransactionID(transaction), DataSource(source) {}

void sOPCAsyncIO2::ProcessRequest(bool enable) {
    // The flag is looked at once, before any item is touched; a request past this point is carried
    // through.
    if (FCancelFlag)
        return;
    switch (OPCMode) {
        case sOPCMode::omRead:
            Read(enable);
            break;
        case sOPCMode::omWrite:
            Write(enable);
            break;
        case sOPCMode::omRefresh:
        case sOPCMode::omTimerRefresh:
            Refresh(enable);
            break;
    }
}

void sOPCAsyncIO2::Read(bool enable) {
    const auto dwCount = static_cast<DWORD>(hServer.size());
    ResultArrays r;
    if (!r.Allocate(dwCount, true))
        return;
    bool delivered = false;
    {
        sOPCGroup::ItemPass pass(OPCGroup);
        for (DWORD i = 0; i < dwCount; ++i) {
            sOPCItem* item = OPCGroup.GetOPCItem(hServer[i]);
            if (item == nullptr) {
                r.mError[i] = OPC_E_INVALIDHANDLE;
            } else if (!item->bActive) {
                r.mQuality[i] = OPC_QUALITY_OUT_OF_SERVICE;
                r.mError[i] = E_FAIL;
            } else if (!item->ReadAble()) {
                r.mError[i] = OPC_E_BADRIGHTS;
            } else {
                r.Deliver(i, *item, item->Read(OPC_DS_DEVICE));
                delivered = true;
            }
        }
    }
    if (!enable || !delivered)
        return;
    OPCGroup.CallClient([&](IOPCDataCallback& callback) {
        callback.OnReadComplete(dwTransactionID, OPCGroup.ClientGroup(), r.MasterQuality(), r.MasterError(),
                                dwCount, r.mClientID, r.mVariant, r.mQuality, r.mTime, r.mError);
    });
}

void sOPCAsyncIO2::Write(bool enable) {
    const auto dwCount = static_cast<DWORD>(hServer.size());
    ResultArrays r;
    if (!r.Allocate(dwCount, false))
        return;
    bool delivered = false;
    {
        sOPCGroup::ItemPass pass(OPCGroup);
        for (DWORD i = 0; i < dwCount; ++i) {
            sOPCItem* item = OPCGroup.GetOPCItem(hServer[i]);
            if (item == nullptr) {
                r.mError[i] = OPC_E_INVALIDHANDLE;
            } else if (!item->bActive) {
                r.mError[i] = E_FAIL;
            } else if (!item->WriteAble()) {
                r.mError[i] = OPC_E_BADRIGHTS;
            } else {
                r.mClientID[i] = item->hClient;
                item->Write(ItemValues[i].get());
                delivered = true;
            }
        }
    }
    if (!enable || !delivered)
        return;
    OPCGroup.CallClient([&](IOPCDataCallback& callback) {
        callback.OnWriteComplete(dwTransactionID, OPCGroup.ClientGroup(), r.MasterError(), dwCount,
                                 r.mClientID, r.mError);
    });
}

std::vector<sOPCItem*> sOPCAsyncIO2::Select_Active() {
    std::vector<sOPCItem*> marked;
    std::vector<sOPCNode*> nodes;
    for (const auto& item : OPCGroup.Items())
        if (item->bActive && item->ReadAble()) {
            marked.push_back(item.get());
            nodes.push_back(&item->Node());
        }
    if (DataSource == OPC_DS_DEVICE) {
        OPCGroup.Root().ItemsRead(nodes);
        for (sOPCItem* item : marked)
            item->After_Device_Read();
    }
    return marked;
}

void sOPCAsyncIO2::Refresh(bool enable) {
    if (OPCMode == sOPCMode::omTimerRefresh) {
        Update(enable);
        return;
    }
    ResultArrays r;
    {
        sOPCGroup::ItemPass pass(OPCGroup);
        const std::vector<sOPCItem*> selected = Select_Active();
        if (selected.empty() || !r.Allocate(static_cast<DWORD>(selected.size()), true))
            return;
        DWORD i = 0;
        for (sOPCItem* item : selected)
            r.Deliver(i++, *item, item->Read(OPC_DS_CACHE));
    }
    if (!enable)
        return;
    OPCGroup.CallClient([&](IOPCDataCallback& callback) {
        callback.OnDataChange(dwTransactionID, OPCGroup.ClientGroup(), r.MasterQuality(), S_OK, r.count_,
                              r.mClientID, r.mVariant, r.mQuality, r.mTime, r.mError);
    });
}

// An update tick sends only what changed since the item's last callback.
void sOPCAsyncIO2::Update(bool enable) {
    UpdateArrays* update = nullptr;
    {
        sOPCGroup::ItemPass pass(OPCGroup);
        update = &OPCGroup.ChangedItems();
    }
    if (update->Empty())
        return;
    if (enable)
        OPCGroup.CallClient([&](IOPCDataCallback& callback) {
            callback.OnDataChange(dwTransactionID, OPCGroup.ClientGroup(), update->MasterQuality(), S_OK,
                                  update->Count(), update->clients.data(), update->values.data(),
                                  update->qualities.data(), update->times.data(), update->errors.data());
        });
    update->Clear();
}

}  // namespace trelmo
