/*
 * Keeps a client group's state, drives its periodic work and delivers data to the client. Timer()
 * first runs the queued requests and then, once the update period is over, an update tick;
 * CallClient() makes the calls to the advised sink. The item list, the name, the request queue and
 * the callback each have a lock of their own. LockItemList() waits until no pass over the items
 * runs, and an unadvise waits for a call in progress on another thread. The server is reached
 * through FDataAccess, and operations that need it fail once it is gone.
 */
#include "trelmo/opc/group.h"

#include <algorithm>

#include "platform/com/bstr.h"
#include "platform/com/guarded_call.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/data_access.h"

namespace trelmo {

using namespace platform;

namespace {

constexpr DWORD kMinimumUpdateRate = 100;

// Skips outputs the client left null. T is deduced from both arguments, so an atomic has to be
// passed through load(), and a value of another type needs T spelled out.
template <class T>
void Put(T* out, T value) {
    if (out != nullptr)
        *out = value;
}

}  // namespace

sOPCGroup::sOPCGroup(const ServerContext& context, std::shared_ptr<ServerLink> server)
    : Context(context),
      FDataAccess(std::move(server)),
      FConnectionPoint(*GetUnknown(), IID_IOPCDataCallback, 1,
                       [this](IUnknown* sink, bool connected) { ConnectEvent(sink, connected); }),
      FTimer(context.clock, false) {}

// The body runs before any member is destroyed, so the timer is told to drop the group while the
// queue and items that Timer() uses still exist.
sOPCGroup::~sOPCGroup() {
    // Queued requests and items go with the members, without any callback.
    Context.timer.Leave(*this);
}

// ---- Lifetime of passes and of the item list ----

sOPCGroup::ItemPass::ItemPass(sOPCGroup& group) : Group(group) {
    const std::lock_guard lock(Group.FCriticalSection);
    ++Group.FOPCLock;
}

sOPCGroup::ItemPass::~ItemPass() {
    const std::lock_guard lock(Group.FCriticalSection);
    if (--Group.FOPCLock == 0)
        Group.PassEnded.notify_all();
}

// The returned lock keeps the mutex held, and a new ItemPass needs that mutex to count itself, so
// no pass can begin until the caller lets go. A thread must not call this inside its own pass on
// the same group: the count would never reach 0.
std::unique_lock<std::mutex> sOPCGroup::LockItemList() {
    std::unique_lock lock(FCriticalSection);
    PassEnded.wait(lock, [this] { return FOPCLock == 0; });
    return lock;
}

std::size_t sOPCGroup::ItemCount() {
    const std::lock_guard lock(FCriticalSection);
    return FOPCItemList.size();
}

sOPCItem* sOPCGroup::GetOPCItem(OPCHANDLE hServer) const {
    const auto found = ItemByHandle.find(hServer);
    return found == ItemByHandle.end() ? nullptr : found->second;
}

// ---- Own operations ----

void sOPCGroup::Init(const std::string& szName, BOOL bActive, DWORD dwRequestedUpdateRate,
                     OPCHANDLE hClientGroup, const LONG* pTimeBias, const FLOAT* pPercentDeadband,
                     DWORD dwLCID) {
    {
        const std::lock_guard lock(NameLock);
        FName = szName;
    }
    FActive = bActive != 0;
    SetUpdateRate(dwRequestedUpdateRate);
    FClientGroup = hClientGroup;
    FTimeBias = pTimeBias != nullptr ? *pTimeBias : 0;
    FPercentDeadband = pPercentDeadband != nullptr ? *pPercentDeadband : 0;
    FLCID = dwLCID;
}

// A request for 20 ms is kept as 100, one for 250 stays 250; SetState reports the kept rate back.
void sOPCGroup::SetUpdateRate(DWORD rate) {
    FRequestedUpdateRate = std::max(rate, kMinimumUpdateRate);
    Context.timer.Enable(*this);
}

std::string sOPCGroup::Name() const {
    const std::lock_guard lock(NameLock);
    return FName;
}

void sOPCGroup::Timer() noexcept {
    for (;;) {
        std::unique_ptr<sOPCAsyncIO2> request;
        {
            // The queue is unlocked while a request runs, so clients can go on queueing and
            // cancelling. Requests added meanwhile are also taken before the loop ends.
            const std::lock_guard lock(QueueLock);
            if (AsyncIOList.empty())
                break;
            request = std::move(AsyncIOList.front());
            AsyncIOList.pop_front();
        }
        // A failing request is dropped; the ones behind it still run.
        try {
            request->ProcessRequest(CallBackEnabled);
        } catch (...) {
        }
    }
    // The period check comes first in the condition, so it is made even for an inactive or empty
    // group.
    if (!FTimer.Restart_If_Past(FRequestedUpdateRate) || !FActive || ItemCount() == 0)
        return;
    try {
        // Transaction 0 is free for the tick because QueueRequest and Refresh2 refuse it from
        // clients.
        sOPCAsyncIO2 tick(*this, sOPCMode::omTimerRefresh, 0, OPCDATASOURCE{});
        tick.ProcessRequest(CallBackEnabled);
    } catch (...) {
        // The next period tries again.
    }
}

// ---- Data callback connection ----

void sOPCGroup::ConnectEvent(IUnknown* sink, bool connected) {
    std::unique_lock lock(CallbackLock);
    if (connected) {
        FDataCallback.Reset();
        sink->QueryInterface(IID_IOPCDataCallback, FDataCallback.ReleaseAndGetVoidAddressOf());
        return;
    }
    // Clearing the pointer first stops new calls, so the wait has just those already counted to
    // outlast.
    FDataCallback.Reset();
    // After an unadvise no callback reaches the sink: wait for one in progress, unless the sink
    // unadvises from within it.
    CallbackEnded.wait(lock,
                       [this] { return CallsInFlight == 0 || CallingThread == std::this_thread::get_id(); });
}

bool sOPCGroup::CallClient(const std::function<void(IOPCDataCallback&)>& call) {
    ComPtr<IOPCDataCallback> callback;
    {
        const std::lock_guard lock(CallbackLock);
        if (!FDataCallback)
            return false;
        // The extra reference keeps the sink alive if it is unadvised during the call, which runs
        // without the lock.
        callback = FDataCallback;
        ++CallsInFlight;
        CallingThread = std::this_thread::get_id();
    }
    const double now = Context.clock.NowLocal();
    FDataAccess->With([now](sOPCDataAccess& server) { server.Set_Last_Update(now); });
    // The client's answer does not matter; a client that fails only delays the timer.
    try {
        call(*callback.Get());
    } catch (...) {
    }
    // The reference goes before the count drops, so once an unadvise sees the count at 0, this
    // call no longer holds the sink.
    callback.Reset();
    const std::lock_guard lock(CallbackLock);
    if (--CallsInFlight == 0) {
        CallingThread = {};
        CallbackEnded.notify_all();
    }
    return true;
}

HRESULT sOPCGroup::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    Put<IEnumConnectionPoints*>(ppEnum, nullptr);
    return E_NOTIMPL;
}

HRESULT sOPCGroup::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (ppCP == nullptr)
        return E_INVALIDARG;
    *ppCP = nullptr;
    if (riid != IID_IOPCDataCallback)
        return E_NOINTERFACE;
    FConnectionPoint.AddRef();
    *ppCP = &FConnectionPoint;
    return S_OK;
}

// ---- IOPCGroupStateMgt ----

HRESULT sOPCGroup::GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                            FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                            OPCHANDLE* phServerGroup) {
    // The name is the one output that can fail, so it is made first: on E_OUTOFMEMORY the other
    // outputs are untouched.
    if (ppName != nullptr) {
        *ppName = CoTaskStrDupUtf8(Name());
        if (*ppName == nullptr)
            return E_OUTOFMEMORY;
    }
    Put(pUpdateRate, FRequestedUpdateRate.load());
    Put<BOOL>(pActive, FActive ? -1 : 0);
    Put(pTimeBias, FTimeBias.load());
    Put(pPercentDeadband, FPercentDeadband.load());
    Put(pLCID, FLCID.load());
    Put(phClientGroup, FClientGroup.load());
    Put(phServerGroup, ServerHandle());
    return S_OK;
}

HRESULT sOPCGroup::SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive,
                            LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD* pLCID,
                            OPCHANDLE* phClientGroup) {
    if (pRequestedUpdateRate != nullptr)
        SetUpdateRate(*pRequestedUpdateRate);
    if (pActive != nullptr)
        FActive = *pActive != 0;
    if (pTimeBias != nullptr)
        FTimeBias = *pTimeBias;
    if (pPercentDeadband != nullptr)
        FPercentDeadband = *pPercentDeadband;
    if (pLCID != nullptr)
        FLCID = *pLCID;
    if (phClientGroup != nullptr)
        FClientGroup = *phClientGroup;
    Put(pRevisedUpdateRate, FRequestedUpdateRate.load());
    return S_OK;
}

HRESULT sOPCGroup::SetName(LPCWSTR szName) {
    return platform::GuardedCall([&]() -> HRESULT {
        std::string name = Utf16ToUtf8(WideView(szName));
        const std::lock_guard lock(NameLock);
        FName = std::move(name);
        return S_OK;
    });
}

// The active and public flags are not copied, so the clone starts inactive and private. The pass
// keeps this group's items in place while they are copied, and the lock covers the clone's list;
// the two belong to different groups, so neither waits for the other.
void sOPCGroup::CloneInto(sOPCGroup& copy) {
    copy.SetUpdateRate(FRequestedUpdateRate);
    copy.FClientGroup = FClientGroup.load();
    copy.FTimeBias = FTimeBias.load();
    copy.FPercentDeadband = FPercentDeadband.load();
    copy.FLCID = FLCID.load();
    copy.CallBackEnabled = CallBackEnabled.load();
    ItemPass pass(*this);
    const auto lock = copy.LockItemList();
    for (const auto& item : FOPCItemList) {
        auto twin = std::make_unique<sOPCItem>(Root(), item->Node());
        item->Copy(*twin);
        copy.ItemByHandle.emplace(twin->ServerHandle(), twin.get());
        copy.FOPCItemList.push_back(std::move(twin));
    }
    if (!copy.FOPCItemList.empty())
        copy.FTimer.Start();
}

HRESULT sOPCGroup::CloneGroup(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) {
    if (ppUnk == nullptr)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    // Checked early, since the clone is already in the server's list by the time its
    // QueryInterface runs.
    if (riid != IID_IOPCItemMgt && riid != IID_IUnknown)
        return E_NOINTERFACE;
    return platform::GuardedCall([&]() -> HRESULT {
        const std::string name = Utf16ToUtf8(WideView(szName));
        HRESULT hr = E_FAIL;  // the server is gone
        FDataAccess->With([&](sOPCDataAccess& server) {
            int index = -1;
            if (server.FindGroupByName(name, index)) {
                hr = OPC_E_DUPLICATENAME;
                return;
            }
            auto copy = MakeComObject<sOPCGroup>(Context, FDataAccess);
            {
                const std::lock_guard lock(copy->NameLock);
                copy->FName = name;
            }
            CloneInto(*copy.Get());
            server.AddOPCGroup(copy);
            hr = copy->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
        });
        return hr;
    });
}

// ---- IOPCPublicGroupStateMgt ----

HRESULT sOPCGroup::GetState(BOOL* pPublic) {
    if (pPublic == nullptr)
        return E_INVALIDARG;
    *pPublic = FPublicGroupFlag ? -1 : 0;
    return S_OK;
}

HRESULT sOPCGroup::MoveToPublic() {
    if (FPublicGroupFlag)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    FDataAccess->With([&](sOPCDataAccess& server) { hr = server.ChangeGroupToPublic(Name()); });
    // The flag follows the server's answer: a refusal, or a server that is gone, leaves the group
    // private.
    if (hr == S_OK)
        FPublicGroupFlag = true;
    return hr;
}

}  // namespace trelmo
