/*
 * Provides a small OPC server with three fixed items for tests to run clients against. A client
 * adds a group to FakeServer, adds items to the FakeGroup and then passes the returned item
 * handles to reads, writes and the other item methods. Values also travel the other way, through
 * the sink a client connects to a group, on Refresh2 or on Tick. Sinks are copied under the
 * owner's mutex and called after it is released, so a client may call back in. A global list of
 * live servers lets tests reach objects that the class factory created.
 */
#include "tests/platform/com_remote/fake_opc_server.h"

#include <cstdio>
#include <map>

#include "platform/com/bstr.h"
#include "platform/com/class_objects.h"
#include "platform/com/string_enumerator.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"

namespace fake {

// Both counts go up in constructors and down in destructors. They are atomic because objects may
// be created and released on different threads.
std::atomic<int> g_live_servers{0};
std::atomic<int> g_live_groups{0};

namespace {

// The initial value also fixes the canonical type that Validate reports, and writable decides both
// the reported access rights and whether Write succeeds.
struct ItemDefinition {
    const char16_t* id;
    Variant initial;
    bool writable;
};

const std::vector<ItemDefinition>& Items() {
    // Built on first use and never changed, so it can be read without a lock. Items in a group
    // refer to an entry by its index.
    static const std::vector<ItemDefinition> items = {
        {u"M1.Psum", Variant(1.5), true},
        {u"M1.Ua", Variant(220.0), true},
        {u"M1.Name", Variant(u"meter one"), false},
    };
    return items;
}

std::mutex g_servers_mutex;
// Raw pointers, so the list does not keep a server alive. A server adds itself in its constructor
// and removes itself in its destructor, both under g_servers_mutex.
std::vector<FakeServer*> g_servers;

// The same stamp for each item value and start time lets tests compare times without depending on
// the clock.
FILETIME FixedTime() {
    return FileTimeFromTicks(133000000000000000ull);
}

}  // namespace

// Item methods go through PerItem or Validate, which take mutex_ and allocate the result arrays
// that the caller must free. Send is the one path to the client's sink.
class FakeGroup
    : public ComObject<IOPCItemMgt, IOPCGroupStateMgt, IOPCSyncIO, IOPCAsyncIO2, IConnectionPointContainer> {
  public:
    FakeGroup(std::u16string name, BOOL active, DWORD rate, OPCHANDLE client_handle, OPCHANDLE server_handle)
        : name_(std::move(name)),
          active_(active),
          rate_(rate),
          client_handle_(client_handle),
          server_handle_(server_handle),
          data_point_(*GetUnknown(), IID_IOPCDataCallback, 1, [this](IUnknown* sink, bool connected) {
              // Runs when a client connects or disconnects its sink. The lock is needed because
              // Send may be reading sink_ on another thread.
              std::lock_guard lock(mutex_);
              sink_ = connected ? ComPtr<IUnknown>(sink).As<IOPCDataCallback>() : nullptr;
          }) {
        ++g_live_groups;
    }
    ~FakeGroup() override { --g_live_groups; }

    const std::u16string& name() const { return name_; }
    OPCHANDLE server_handle() const { return server_handle_; }

    HRESULT AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                     HRESULT** ppErrors) override {
        return Validate(dwCount, pItemArray, true, ppAddResults, ppErrors);
    }
    HRESULT ValidateItems(DWORD dwCount, OPCITEMDEF* pItemArray, BOOL, OPCITEMRESULT** ppValidationResults,
                          HRESULT** ppErrors) override {
        // Makes the same checks as AddItems, but stores no item and gives out no handle.
        return Validate(dwCount, pItemArray, false, ppValidationResults, ppErrors);
    }
    HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override {
        return PerItem(dwCount, phServer, ppErrors, [&](Item& item, DWORD) {
            // The item is marked, not erased, because handle h means items_[h - 1]. Erasing the
            // second of three items would leave handle 3 out of range. PerItem refuses the handle
            // from now on.
            item.removed = true;
            return S_OK;
        });
    }
    HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) override {
        return PerItem(dwCount, phServer, ppErrors, [&](Item& item, DWORD) {
            item.active = bActive != 0;
            return S_OK;
        });
    }
    HRESULT SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                             HRESULT** ppErrors) override {
        return PerItem(dwCount, phServer, ppErrors, [&](Item& item, DWORD i) {
            // The index i is the position in the call, so phClient runs parallel to phServer.
            item.client = phClient[i];
            return S_OK;
        });
    }
    HRESULT SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, VARTYPE*, HRESULT** ppErrors) override {
        // The requested types have no effect on the values, but the handles are still checked.
        return PerItem(dwCount, phServer, ppErrors, [](Item&, DWORD) { return S_OK; });
    }
    HRESULT CreateEnumerator(REFIID, LPUNKNOWN* ppUnk) override {
        *ppUnk = nullptr;
        return E_NOTIMPL;
    }

    HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                     FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                     OPCHANDLE* phServerGroup) override {
        // All pointers are checked before the first one is written, so a refused call changes no
        // output.
        if (!pUpdateRate || !pActive || !ppName || !pTimeBias || !pPercentDeadband || !pLCID ||
            !phClientGroup || !phServerGroup)
            return E_INVALIDARG;
        *pUpdateRate = rate_;
        *pActive = active_;
        *ppName = CoTaskStrDup(name_);
        *pTimeBias = 0;
        *pPercentDeadband = 0;
        *pLCID = 0;
        *phClientGroup = client_handle_;
        *phServerGroup = server_handle_;
        return *ppName ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive, LONG*, FLOAT*,
                     DWORD*, OPCHANDLE* phClientGroup) override {
        // A null pointer leaves that setting as it is. The rate has a floor of 100: a request for
        // 10 gives 100, and 250 stays 250. The revised rate is reported even when no new one was
        // requested.
        if (pRequestedUpdateRate)
            rate_ = std::max<DWORD>(100, *pRequestedUpdateRate);
        if (pRevisedUpdateRate)
            *pRevisedUpdateRate = rate_;
        if (pActive)
            active_ = *pActive;
        if (phClientGroup)
            client_handle_ = *phClientGroup;
        return S_OK;
    }
    HRESULT SetName(LPCWSTR szName) override {
        name_ = WideView(szName);
        return S_OK;
    }
    HRESULT CloneGroup(LPCWSTR, REFIID, LPUNKNOWN* ppUnk) override {
        *ppUnk = nullptr;
        return E_NOTIMPL;
    }

    HRESULT Read(OPCDATASOURCE, DWORD dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                 HRESULT** ppErrors) override {
        // PerItem checks its own arguments too, but the states array is allocated before that
        // call, so a bad call has to be turned away here.
        if (dwCount == 0 || phServer == nullptr || ppItemValues == nullptr || ppErrors == nullptr)
            return E_INVALIDARG;
        auto* states = CoTaskMemAllocArray<OPCITEMSTATE>(dwCount);
        // The result of CopyTo becomes the item's own error, so one failed copy makes the whole
        // call S_FALSE without stopping the others.
        const HRESULT hr = PerItem(dwCount, phServer, ppErrors, [&](Item& item, DWORD i) {
            states[i].hClient = item.client;
            states[i].ftTimeStamp = FixedTime();
            states[i].wQuality = OPC_QUALITY_GOOD;
            return item.value.CopyTo(&states[i].vDataValue);
        });
        *ppItemValues = states;
        return hr;
    }
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) override {
        return PerItem(dwCount, phServer, ppErrors, [&](Item& item, DWORD i) {
            // Rights are checked before the value is touched, so M1.Name keeps its text and
            // reports OPC_E_BADRIGHTS.
            if (!Items()[item.definition].writable)
                return OPC_E_BADRIGHTS;
            // The value keeps the type the client sent. After a text is written to M1.Psum, reads
            // return a text, although its canonical type is still VT_R8.
            item.value = Variant(pItemValues[i]);
            return S_OK;
        });
    }

    // These two overloads belong to IOPCAsyncIO2; the two above, without a transaction number,
    // belong to IOPCSyncIO.
    HRESULT Read(DWORD, OPCHANDLE*, DWORD, DWORD*, HRESULT**) override { return E_NOTIMPL; }
    HRESULT Write(DWORD, OPCHANDLE*, VARIANT*, DWORD, DWORD*, HRESULT**) override { return E_NOTIMPL; }
    // Sends the values to the sink before it returns: a call back into the client during its call.
    HRESULT Refresh2(OPCDATASOURCE, DWORD dwTransactionID, DWORD* pdwCancelID) override {
        // The transaction number doubles as the cancel number. It is stored before Send, so it is
        // already set when the callback runs.
        if (pdwCancelID != nullptr)
            *pdwCancelID = dwTransactionID;
        return Send(dwTransactionID) ? S_OK : E_FAIL;
    }
    // A refresh has finished by the time Refresh2 returns, so there is never one left to cancel.
    HRESULT Cancel2(DWORD) override { return E_FAIL; }
    HRESULT SetEnable(BOOL) override { return S_OK; }
    HRESULT GetEnable(BOOL* pbEnable) override {
        *pbEnable = 1;
        return S_OK;
    }

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        if (ppCP == nullptr)
            return E_INVALIDARG;
        *ppCP = nullptr;
        if (riid != IID_IOPCDataCallback)
            return E_NOINTERFACE;
        // QueryInterface adds the reference that the caller must release.
        return data_point_.QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(ppCP));
    }

    // Sends the group's active items to the sink, if any; false when there is none.
    bool Send(DWORD transaction) {
        ComPtr<IOPCDataCallback> sink;
        std::vector<OPCHANDLE> handles;
        std::vector<Variant> values;
        {
            // The sink and values are copied under the lock and used after it. Holding the lock
            // during the callback would deadlock a client that calls back into the group, and the
            // copied pointer keeps the sink alive if it is disconnected meanwhile.
            std::lock_guard lock(mutex_);
            sink = sink_;
            for (const Item& item : items_) {
                if (item.removed || !item.active)
                    continue;
                handles.push_back(item.client);
                values.push_back(item.value);
            }
        }
        if (!sink)
            return false;
        // With no active items the sink is not called, yet the result is true, so Refresh2 returns
        // S_OK.
        if (handles.empty())
            return true;
        const DWORD count = static_cast<DWORD>(handles.size());
        // These are plain copies that borrow the texts owned by values. They must not be cleared,
        // and values has to outlive the callback.
        std::vector<VARIANT> raw(count);
        for (DWORD i = 0; i < count; ++i)
            raw[i] = values[i].get();
        std::vector<WORD> qualities(count, OPC_QUALITY_GOOD);
        std::vector<FILETIME> times(count, FixedTime());
        std::vector<HRESULT> errors(count, S_OK);
        // The client's result is ignored: true means that the call was made, not that it
        // succeeded.
        sink->OnDataChange(transaction, client_handle_, S_OK, S_OK, count, handles.data(), raw.data(),
                           qualities.data(), times.data(), errors.data());
        return true;
    }

  private:
    // Validate fills this by position, so the order of the fields matters.
    struct Item {
        std::size_t definition;
        OPCHANDLE client;
        bool active;
        bool removed = false;
        Variant value;
    };

    // Calls each once for every valid handle and collects one HRESULT per handle. The result is
    // S_OK when all succeed and S_FALSE when any fails. The callable runs with mutex_ held and
    // must not lock it again, as std::mutex is not recursive.
    template <class Each>
    HRESULT PerItem(DWORD count, OPCHANDLE* handles, HRESULT** ppErrors, Each each) {
        if (count == 0 || handles == nullptr || ppErrors == nullptr)
            return E_INVALIDARG;
        HRESULT* errors = CoTaskMemAllocArray<HRESULT>(count);
        HRESULT result = S_OK;
        std::lock_guard lock(mutex_);
        for (DWORD i = 0; i < count; ++i) {
            const OPCHANDLE h = handles[i];
            // The range is tested before indexing, and 0 is tested because h - 1 would wrap
            // around. With three items, handles 1 to 3 can be valid, while 0 and 4 give
            // OPC_E_INVALIDHANDLE.
            errors[i] = (h == 0 || h > items_.size() || items_[h - 1].removed) ? OPC_E_INVALIDHANDLE
                                                                               : each(items_[h - 1], i);
            if (FAILED(errors[i]))
                result = S_FALSE;
        }
        *ppErrors = errors;
        return result;
    }

    HRESULT Validate(DWORD count, OPCITEMDEF* defs, bool add, OPCITEMRESULT** ppResults, HRESULT** ppErrors) {
        if (count == 0 || defs == nullptr || ppResults == nullptr || ppErrors == nullptr)
            return E_INVALIDARG;
        auto* results = CoTaskMemAllocArray<OPCITEMRESULT>(count);
        auto* errors = CoTaskMemAllocArray<HRESULT>(count);
        HRESULT hr = S_OK;
        std::lock_guard lock(mutex_);
        for (DWORD i = 0; i < count; ++i) {
            // The list size stands for "not found", as no entry has that index. Names must match
            // exactly, including case.
            std::size_t found = Items().size();
            for (std::size_t d = 0; d < Items().size(); ++d)
                if (WideView(defs[i].szItemID) == Items()[d].id)
                    found = d;
            if (found == Items().size()) {
                // An unknown name fails alone: the loop goes on, and the call returns S_FALSE with
                // its errors array telling which items failed.
                errors[i] = OPC_E_UNKNOWNITEMID;
                hr = S_FALSE;
                continue;
            }
            if (add) {
                items_.push_back(
                    {found, defs[i].hClient, defs[i].bActive != 0, false, Items()[found].initial});
                // The size after the insertion is the one-based handle, so the first item gets 1.
                // Adding the same name twice makes two separate items with their own handles.
                results[i].hServer = static_cast<OPCHANDLE>(items_.size());
            }
            results[i].vtCanonicalDataType = Items()[found].initial.vt();
            results[i].dwAccessRights = OPC_READABLE | (Items()[found].writable ? OPC_WRITEABLE : 0);
        }
        *ppResults = results;
        *ppErrors = errors;
        return hr;
    }

    std::mutex mutex_;
    std::u16string name_;
    BOOL active_;
    DWORD rate_;
    OPCHANDLE client_handle_;
    const OPCHANDLE server_handle_;
    std::vector<Item> items_;
    ComPtr<IOPCDataCallback> sink_;
    // Its callback uses mutex_ and sink_, so it is declared after them: it is constructed last and
    // destroyed first.
    ConnectionPoint data_point_;
};

FakeServer::FakeServer()
    : shutdown_point_(*GetUnknown(), IID_IOPCShutdown, 1, [this](IUnknown* sink, bool connected) {
          std::lock_guard lock(mutex_);
          // Disconnecting clears the pointer, after which ShutDown returns false.
          shutdown_sink_ = connected ? ComPtr<IUnknown>(sink).As<IOPCShutdown>() : nullptr;
      }) {
    ++g_live_servers;
    std::lock_guard lock(g_servers_mutex);
    g_servers.push_back(this);
}

FakeServer::~FakeServer() {
    --g_live_servers;
    // Waits while LiveServers walks the list, so the pointers it finds there still lead to
    // existing objects.
    std::lock_guard lock(g_servers_mutex);
    std::erase(g_servers, this);
}

std::vector<ComPtr<FakeServer>> LiveServers() {
    std::vector<ComPtr<FakeServer>> servers;
    std::lock_guard lock(g_servers_mutex);
    // A server whose last reference has gone can still be listed until its destructor gets the
    // mutex. TryAddRef fails for it and it is skipped. On success, Adopt takes over the reference
    // just added.
    for (FakeServer* server : g_servers)
        if (server->TryAddRef())
            servers.push_back(ComPtr<FakeServer>::Adopt(server));
    return servers;
}

HRESULT FakeServer::AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate,
                             OPCHANDLE hClientGroup, LONG*, FLOAT*, DWORD, OPCHANDLE* phServerGroup,
                             DWORD* pRevisedUpdateRate, REFIID riid, LPUNKNOWN* ppUnk) {
    // Cleared first, so a refused call leaves no stale pointer with the caller.
    if (ppUnk != nullptr)
        *ppUnk = nullptr;
    std::lock_guard lock(mutex_);
    // Group names are unique within a server, and the lock is held until the new group is stored,
    // so two calls cannot both add the same name.
    for (const ComPtr<FakeGroup>& group : groups_)
        if (group->name() == WideView(szName))
            return OPC_E_DUPLICATENAME;
    const OPCHANDLE handle = static_cast<OPCHANDLE>(groups_.size() + 1);
    const DWORD rate = std::max<DWORD>(100, dwRequestedUpdateRate);
    auto group =
        MakeComObject<FakeGroup>(std::u16string(WideView(szName)), bActive, rate, hClientGroup, handle);
    groups_.push_back(group);
    if (phServerGroup)
        *phServerGroup = handle;
    if (pRevisedUpdateRate)
        *pRevisedUpdateRate = rate;
    // With a null ppUnk the group is still created, and the client can fetch it later with
    // GetGroupByName.
    return ppUnk != nullptr ? group->QueryInterface(riid, reinterpret_cast<void**>(ppUnk)) : S_OK;
}

// The number is the signed decimal value, so E_FAIL gives "Error -2147467259". The overload
// without a locale uses a different prefix, which shows a test which of the two was called.
HRESULT FakeServer::GetErrorString(HRESULT dwError, LCID, LPWSTR* ppString) {
    *ppString = CoTaskStrDupUtf8("Error " + std::to_string(dwError));
    return *ppString ? S_OK : E_OUTOFMEMORY;
}

HRESULT FakeServer::GetGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) {
    if (ppUnk == nullptr)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    std::lock_guard lock(mutex_);
    for (const ComPtr<FakeGroup>& group : groups_)
        if (group->name() == WideView(szName))
            return group->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
    return E_INVALIDARG;
}

HRESULT FakeServer::GetStatus(OPCSERVERSTATUS** ppServerStatus) {
    if (ppServerStatus == nullptr)
        return E_INVALIDARG;
    auto* status = CoTaskMemAllocArray<OPCSERVERSTATUS>(1);
    if (status == nullptr)
        return E_OUTOFMEMORY;
    status->ftStartTime = FixedTime();
    status->ftCurrentTime = CoFileTimeNow();
    status->dwServerState = OPC_STATUS_RUNNING;
    {
        // The lock covers just the group count; the rest of the structure needs no shared state.
        std::lock_guard lock(mutex_);
        status->dwGroupCount = static_cast<DWORD>(groups_.size());
    }
    status->dwBandWidth = 0xFFFFFFFF;
    status->wMajorVersion = 1;
    status->wMinorVersion = 1;
    status->wBuildNumber = 1;
    // A separate allocation, which the caller frees before the structure itself.
    status->szVendorInfo = CoTaskStrDupUtf8("Fake vendor");
    *ppServerStatus = status;
    return S_OK;
}

HRESULT FakeServer::RemoveGroup(OPCHANDLE hServerGroup, BOOL) {
    std::lock_guard lock(mutex_);
    // Drops the server's reference only, so a group lives on while a client still holds it. An
    // unknown handle also gives S_OK.
    std::erase_if(groups_, [&](const ComPtr<FakeGroup>& g) { return g->server_handle() == hServerGroup; });
    return S_OK;
}

HRESULT FakeServer::CreateGroupEnumerator(OPCENUMSCOPE, REFIID, LPUNKNOWN* ppUnk) {
    // The enumerator gets a snapshot of the names, so later changes to the groups do not affect
    // it. Detach passes its reference to the caller.
    std::vector<std::u16string> names;
    {
        std::lock_guard lock(mutex_);
        for (const ComPtr<FakeGroup>& group : groups_)
            names.push_back(group->name());
    }
    *ppUnk = MakeStringEnumerator(std::move(names)).Detach();
    return S_OK;
}

HRESULT FakeServer::SetLocaleID(LCID) {
    std::lock_guard lock(mutex_);
    // Records the calling thread instead of the locale, so a test can see through locale_thread
    // which thread served the call.
    locale_thread_ = std::this_thread::get_id();
    return S_OK;
}
std::thread::id FakeServer::locale_thread() {
    std::lock_guard lock(mutex_);
    return locale_thread_;
}
HRESULT FakeServer::GetLocaleID(LCID* pdwLcid) {
    *pdwLcid = 0;
    return S_OK;
}
HRESULT FakeServer::QueryAvailableLocaleIDs(DWORD*, LCID**) {
    return S_FALSE;
}
HRESULT FakeServer::GetErrorString(HRESULT dwError, LPWSTR* ppString) {
    *ppString = CoTaskStrDupUtf8("Data Access Error " + std::to_string(dwError) + " ");
    return S_OK;
}

HRESULT FakeServer::SetClientName(LPCWSTR szName) {
    std::unique_lock lock(mutex_);
    client_name_ = Utf16ToUtf8(WideView(szName));
    // The name "block" makes this call hang until another thread calls Unblock, which gives tests
    // a call that stays pending. The wait releases mutex_, so Unblock and other methods can still
    // take it, and the predicate guards against spurious wakeups.
    if (client_name_ == "block") {
        blocked_ = true;
        unblocked_.wait(lock, [&] { return !blocked_; });
    }
    return S_OK;
}

void FakeServer::Unblock() {
    std::lock_guard lock(mutex_);
    blocked_ = false;
    unblocked_.notify_all();
}

HRESULT FakeServer::QueryOrganization(OPCNAMESPACETYPE* pNameSpaceType) {
    *pNameSpaceType = OPC_NS_HIERARCHIAL;
    return S_OK;
}

// The name space has two levels: an empty position_ is the root, and M1 and M2 are its branches.
// Going up from M1 leads to the root, and going up from the root fails.
HRESULT FakeServer::ChangeBrowsePosition(OPCBROWSEDIRECTION dwBrowseDirection, LPCWSTR szString) {
    std::lock_guard lock(mutex_);
    const std::string target = Utf16ToUtf8(WideView(szString));
    if (dwBrowseDirection == OPC_BROWSE_UP) {
        if (position_.empty())
            return E_FAIL;
        position_.clear();
        return S_OK;
    }
    // Branches can be entered from the root only, so from M1 a move to M2 fails until the position
    // is back at the root.
    if (position_.empty() && (target == "M1" || target == "M2")) {
        position_ = target;
        return S_OK;
    }
    if (dwBrowseDirection == OPC_BROWSE_TO && target.empty()) {
        position_.clear();
        return S_OK;
    }
    return E_FAIL;
}

HRESULT FakeServer::BrowseOPCItemIDs(OPCBROWSETYPE dwBrowseFilterType, LPCWSTR, VARTYPE, DWORD,
                                     LPENUMSTRING* ppIEnumString) {
    std::vector<std::u16string> names;
    {
        std::lock_guard lock(mutex_);
        // Any other combination returns S_OK with an empty enumerator, for example the leaves of
        // M2 or the branches below M1. The name, type and rights filters are ignored.
        if (position_.empty() && dwBrowseFilterType == OPC_BRANCH)
            names = {u"M1", u"M2"};
        if (position_ == "M1" && dwBrowseFilterType == OPC_LEAF)
            names = {u"Psum", u"Ua", u"Name"};
    }
    *ppIEnumString = MakeStringEnumerator(std::move(names)).Detach();
    return S_OK;
}

HRESULT FakeServer::GetItemID(LPWSTR szItemDataID, LPWSTR* szItemID) {
    std::lock_guard lock(mutex_);
    // Joins branch and leaf into the form Items() uses: "Ua" at M1 becomes "M1.Ua". At the root
    // the name is returned unchanged.
    const std::string leaf = Utf16ToUtf8(WideView(szItemDataID));
    *szItemID = CoTaskStrDupUtf8(position_.empty() ? leaf : position_ + "." + leaf);
    return S_OK;
}

HRESULT FakeServer::BrowseAccessPaths(LPCWSTR, LPENUMSTRING* ppIEnumString) {
    *ppIEnumString = nullptr;
    return S_FALSE;
}

HRESULT FakeServer::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT FakeServer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (ppCP == nullptr)
        return E_INVALIDARG;
    *ppCP = nullptr;
    if (riid != IID_IOPCShutdown)
        return E_NOINTERFACE;
    return shutdown_point_.QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(ppCP));
}

bool FakeServer::ShutDown() {
    ComPtr<IOPCShutdown> sink;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called without it, so the client may call the server from
        // within ShutdownRequest.
        sink = shutdown_sink_;
    }
    if (!sink)
        return false;
    sink->ShutdownRequest(u"Terminated by User.");
    return true;
}

void FakeServer::Tick() {
    std::vector<ComPtr<FakeGroup>> groups;
    {
        std::lock_guard lock(mutex_);
        // The copied pointers keep the groups alive if a client removes one during the loop, and
        // mutex_ is free while the sinks run.
        groups = groups_;
    }
    for (const ComPtr<FakeGroup>& group : groups)
        group->Send(0);
}

DWORD RegisterFakeServerClass() {
    Items();  // made now, so its texts are not counted as a test's task allocator blocks
    // One registration serves many activations, and each of them creates a FakeServer of its own.
    const ComPtr<IClassFactory> factory =
        MakeClassFactory([](REFIID riid, void** ppv) { return CreateComObject<FakeServer>(riid, ppv); });
    // The caller needs the cookie to revoke the registration later.
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_FakeServer, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    return cookie;
}

}  // namespace fake
