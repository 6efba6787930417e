#pragma once
// sOPCGroup: a client's named set of items with an update rate and an active flag; item management,
// state, synchronous and asynchronous reads and writes, and the data callback connection.
//
// Locking: FCriticalSection with the busy flag FOPCLock guards the item list. A pass over the list
// (a tick, a refresh, a request, a synchronous call, an enumerator) counts itself in the busy flag
// for its whole walk; adding and removing items wait until no pass is running, so items never go
// under a pass. Callbacks are made after the pass, with no lock held, so a client may call back
// into the group (remove items, even release it) from its callback.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "trelmo/opc/async_request.h"
#include "trelmo/opc/class_ids.h"
#include "trelmo/opc/opc_item.h"
#include "trelmo/opc/server_context.h"
#include "trelmo/opc/server_handles.h"
#include "trelmo/opc/server_link.h"
#include "trelmo/opc/stopwatch.h"
#include "trelmo/opc/subscription.h"

namespace trelmo {

class sOPCGroup final
    : public platform::ComObject<platform::IOPCItemMgt, platform::IOPCGroupStateMgt,
                                 platform::IOPCPublicGroupStateMgt, platform::IOPCSyncIO,
                                 platform::IOPCAsyncIO2, platform::IConnectionPointContainer, IOPCGroup> {
  public:
    using OPCHANDLE = platform::OPCHANDLE;
    using HRESULT = platform::HRESULT;
    using DWORD = platform::DWORD;
    using BOOL = platform::BOOL;

    // Made only by its server object; the link reaches that server while it lives.
    sOPCGroup(const ServerContext& context, std::shared_ptr<ServerLink> server);
    ~sOPCGroup() override;

    // IOPCItemMgt
    HRESULT AddItems(DWORD dwCount, platform::OPCITEMDEF* pItemArray, platform::OPCITEMRESULT** ppAddResults,
                     HRESULT** ppErrors) override;
    HRESULT ValidateItems(DWORD dwCount, platform::OPCITEMDEF* pItemArray, BOOL bBlobUpdate,
                          platform::OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) override;
    HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override;
    HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) override;
    HRESULT SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                             HRESULT** ppErrors) override;
    HRESULT SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, platform::VARTYPE* pRequestedDatatypes,
                         HRESULT** ppErrors) override;
    HRESULT CreateEnumerator(platform::REFIID riid, platform::LPUNKNOWN* ppUnk) override;

    // IOPCGroupStateMgt
    HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, platform::LPWSTR* ppName, platform::LONG* pTimeBias,
                     platform::FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                     OPCHANDLE* phServerGroup) override;
    HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive,
                     platform::LONG* pTimeBias, platform::FLOAT* pPercentDeadband, DWORD* pLCID,
                     OPCHANDLE* phClientGroup) override;
    HRESULT SetName(platform::LPCWSTR szName) override;
    HRESULT CloneGroup(platform::LPCWSTR szName, platform::REFIID riid, platform::LPUNKNOWN* ppUnk) override;

    // IOPCPublicGroupStateMgt
    HRESULT GetState(BOOL* pPublic) override;
    HRESULT MoveToPublic() override;

    // IOPCSyncIO
    HRESULT Read(platform::OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer,
                 platform::OPCITEMSTATE** ppItemValues, HRESULT** ppErrors) override;
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, platform::VARIANT* pItemValues,
                  HRESULT** ppErrors) override;

    // IOPCAsyncIO2
    HRESULT Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                 HRESULT** ppErrors) override;
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, platform::VARIANT* pItemValues, DWORD dwTransactionID,
                  DWORD* pdwCancelID, HRESULT** ppErrors) override;
    HRESULT Refresh2(platform::OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) override;
    HRESULT Cancel2(DWORD dwCancelID) override;
    HRESULT SetEnable(BOOL bEnable) override;
    HRESULT GetEnable(BOOL* pbEnable) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(platform::IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(platform::REFIID riid, platform::IConnectionPoint** ppCP) override;

    // Own operations.
    void Init(const std::string& szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
              const platform::LONG* pTimeBias, const platform::FLOAT* pPercentDeadband, DWORD dwLCID);
    // Never below 100 ms; enables the group timer.
    void SetUpdateRate(DWORD rate);
    // The group timer's handler: the queued requests, then the update tick when the period is over.
    void Timer() noexcept;

    OPCHANDLE ServerHandle() const { return Handle.get(); }
    std::string Name() const;
    bool IsPublic() const { return FPublicGroupFlag; }
    void MakePublic() { FPublicGroupFlag = true; }
    DWORD UpdateRate() const { return FRequestedUpdateRate; }
    OPCHANDLE ClientGroup() const { return FClientGroup; }
    sOPC& Root() const { return Context.root; }

    // Counts a pass in the busy flag for its lifetime.
    class ItemPass {
      public:
        explicit ItemPass(sOPCGroup& group);
        ~ItemPass();
        ItemPass(const ItemPass&) = delete;
        ItemPass& operator=(const ItemPass&) = delete;

      private:
        sOPCGroup& Group;
    };
    // Inside a pass only: the items in creation order, and the live item with that handle or null.
    const std::vector<std::unique_ptr<sOPCItem>>& Items() const { return FOPCItemList; }
    sOPCItem* GetOPCItem(OPCHANDLE hServer) const;
    // Inside a pass, for the update tick: the callback arrays of the active readable items whose
    // node changed since they were last sent, in list order, with their nodes read from the device.
    // Valid until the next tick.
    UpdateArrays& ChangedItems() { return ItemChanges.Changed(Root(), FOPCItemList); }

    // Calls the advised data callback with no lock held, first noting that data went to the client;
    // false when none is advised. Unadvise waits for a call in progress on another thread.
    bool CallClient(const std::function<void(platform::IOPCDataCallback&)>& call);

  private:
    // The item list's lock, taken once no pass runs.
    std::unique_lock<std::mutex> LockItemList();
    std::size_t ItemCount();
    bool HasCallback();
    void ConnectEvent(platform::IUnknown* sink, bool connected);
    // Copies name-independent state and every item into a new group.
    void CloneInto(sOPCGroup& copy);
    HRESULT Queue(std::unique_ptr<sOPCAsyncIO2> request, DWORD* pdwCancelID);
    // The item of each handle, or its error; for the per-item setters.
    HRESULT ForEachHandle(DWORD dwCount, const OPCHANDLE* phServer, HRESULT** ppErrors,
                          const std::function<void(sOPCItem&, DWORD index)>& set);
    HRESULT QueueRequest(sOPCMode mode, DWORD dwCount, OPCHANDLE* phServer, platform::VARIANT* pItemValues,
                         DWORD dwTransactionID, DWORD* pdwCancelID, HRESULT** ppErrors);

    // The group's own fields keep the server's names (F...); the locks, waits and indexes we add
    // are named in plain English.
    const ServerContext Context;
    const std::shared_ptr<ServerLink> FDataAccess;
    const trelmo::ServerHandle Handle;

    std::mutex FCriticalSection;
    std::condition_variable PassEnded;
    int FOPCLock = 0;  // passes running; guarded by FCriticalSection
    std::vector<std::unique_ptr<sOPCItem>> FOPCItemList;
    std::unordered_map<OPCHANDLE, sOPCItem*> ItemByHandle;
    Subscription ItemChanges;  // used by the timer's passes only

    mutable std::mutex NameLock;
    std::string FName;  // guarded by NameLock
    std::atomic<bool> FActive{false};
    std::atomic<DWORD> FRequestedUpdateRate{0};
    std::atomic<OPCHANDLE> FClientGroup{0};
    std::atomic<platform::LONG> FTimeBias{0};
    std::atomic<platform::FLOAT> FPercentDeadband{0};
    std::atomic<DWORD> FLCID{0};
    std::atomic<bool> FPublicGroupFlag{false};
    std::atomic<bool> CallBackEnabled{true};

    std::mutex QueueLock;
    std::deque<std::unique_ptr<sOPCAsyncIO2>> AsyncIOList;  // guarded by QueueLock

    std::mutex CallbackLock;
    std::condition_variable CallbackEnded;
    platform::ComPtr<platform::IOPCDataCallback> FDataCallback;  // guarded by CallbackLock
    int CallsInFlight = 0;                                       // guarded by CallbackLock
    std::thread::id CallingThread;                               // guarded by CallbackLock
    platform::ConnectionPoint FConnectionPoint;

    sTimer FTimer;
};

}  // namespace trelmo
