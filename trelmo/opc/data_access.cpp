// sOPCDataAccess: creation, groups (IOPCServer, IOPCServerPublicGroups), IOPCCommon, the shutdown
// connection and IPersistFile.

#include "trelmo/opc/data_access.h"

#include <algorithm>
#include <string>

#include "common/build_version.h"
#include "platform/com/bstr.h"
#include "platform/com/guarded_call.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/string_enumerator.h"

namespace trelmo {

using namespace platform;

// The object is not in the root's list until Initialize has run. FShutdown is declared after
// client_mutex_ and FClientIUnknown, so it is destroyed before the members its callback uses; keep
// that order.
sOPCDataAccess::sOPCDataAccess(const ServerContext& context)
    : context_(context),
      link_(std::make_shared<ServerLink>(*this)),
      FOPCBrowse(context.root),
      FShutdown(*GetUnknown(), IID_IOPCShutdown, 1,
                [this](IUnknown* sink, bool connected) { ConnectEvent(sink, connected); }) {}

sOPCDataAccess::~sOPCDataAccess() {
    // First out of the root's list, so nothing reaches a half-destroyed object.
    if (registered_)
        context_.root.RemoveDataAccessServer(*this);
    // Groups the client still holds live on without their server.
    link_->Detach();
    // The references move to a local list that outlives the lock's block, so a group whose last
    // reference this was is destroyed without FCS held.
    std::vector<ComPtr<sOPCGroup>> groups;
    {
        const std::lock_guard lock(FCS);
        groups.swap(FOPCGroup);
    }
}

// Registration comes last, so the root lists this client only once the address space is built. If
// an earlier step throws, registered_ stays false and the destructor does not try to remove an
// object that was never added.
void sOPCDataAccess::Initialize() {
    context_.root.Wait_For_Start();
    FStartTime = context_.clock.NowLocal();
    context_.root.InitAddressSpace();
    context_.root.AddDataAccessServer(*this);
    registered_ = true;
}

// IPersist is not in the ComObject interface list itself, only inherited through IPersistFile, so
// a request for it is matched here.
void* sOPCDataAccess::FindInterface(REFIID riid) {
    if (riid == IID_IPersist)
        return static_cast<IPersist*>(this);
    return ComObject::FindInterface(riid);
}

// ---- IOPCServer ----

HRESULT sOPCDataAccess::AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate,
                                 OPCHANDLE hClientGroup, LONG* pTimeBias, FLOAT* pPercentDeadband,
                                 DWORD dwLCID, OPCHANDLE* phServerGroup, DWORD* pRevisedUpdateRate,
                                 REFIID riid, LPUNKNOWN* ppUnk) {
    if (ppUnk != nullptr)
        *ppUnk = nullptr;
    if (phServerGroup == nullptr || pRevisedUpdateRate == nullptr || ppUnk == nullptr)
        return E_INVALIDARG;
    *phServerGroup = 0;
    return GuardedCall([&]() -> HRESULT {
        const std::string name = Utf16ToUtf8(WideView(szName));
        ComPtr<sOPCGroup> group;
        {
            // Checked and added in one step, so two calls cannot both add the name.
            const std::lock_guard lock(FCS);
            if (std::any_of(FOPCGroup.begin(), FOPCGroup.end(),
                            [&name](const auto& listed) { return listed->Name() == name; }))
                return OPC_E_DUPLICATENAME;
            group = MakeComObject<sOPCGroup>(context_, link_);
            group->Init(name, bActive, dwRequestedUpdateRate, hClientGroup, pTimeBias, pPercentDeadband,
                        dwLCID);
            FOPCGroup.push_back(group);
        }
        const HRESULT hr = group->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
        if (FAILED(hr)) {
            Remove_Group(group->ServerHandle());
            return hr;
        }
        *phServerGroup = group->ServerHandle();
        *pRevisedUpdateRate = group->UpdateRate();
        return S_OK;
    });
}

// The code is printed as a signed decimal number: E_FAIL, 0x80004005, gives "Error -2147467259".
// The locale is not used. The string is task memory that the client frees.
HRESULT sOPCDataAccess::GetErrorString(HRESULT dwError, LCID, LPWSTR* ppString) {
    if (ppString == nullptr)
        return E_INVALIDARG;
    *ppString = CoTaskStrDupUtf8("Error " + std::to_string(dwError));
    return *ppString == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Shared by the ordinary and the public lookup, and it does not test which kind the group is. FCS
// is already released when QueryInterface runs; the local ComPtr keeps the group alive even if
// another thread removes it in between.
HRESULT sOPCDataAccess::Group_By_Name(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) {
    if (ppUnk == nullptr)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    try {
        int index = -1;
        const ComPtr<sOPCGroup> group = FindGroupByName(Utf16ToUtf8(WideView(szName)), index);
        if (!group)
            return E_INVALIDARG;
        return group->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT sOPCDataAccess::GetGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) {
    return Group_By_Name(szName, riid, ppUnk);
}

HRESULT sOPCDataAccess::GetStatus(OPCSERVERSTATUS** ppServerStatus) {
    if (ppServerStatus == nullptr)
        return E_INVALIDARG;
    *ppServerStatus = nullptr;
    auto* status = CoTaskMemAllocArray<OPCSERVERSTATUS>(1);
    if (status == nullptr)
        return E_OUTOFMEMORY;
    status->szVendorInfo = CoTaskStrDupUtf8(std::string(kVendorInfo) + common::kBuildVersion);
    if (status->szVendorInfo == nullptr) {
        CoTaskMemFree(status);
        return E_OUTOFMEMORY;
    }
    status->ftStartTime = LocalOleDateToUtcFileTime(FStartTime);
    status->ftCurrentTime = LocalOleDateToUtcFileTime(context_.clock.NowLocal());
    status->ftLastUpdateTime = LocalOleDateToUtcFileTime(FLastDataUpdateToClient);
    status->dwServerState = OPC_STATUS_RUNNING;
    status->dwGroupCount = static_cast<DWORD>(GroupCount(false) + GroupCount(true));
    status->dwBandWidth = 0xFFFFFFFF;
    status->wMajorVersion = 1;
    status->wMinorVersion = 1;
    status->wBuildNumber = 1;
    *ppServerStatus = status;
    return S_OK;
}

// An unknown handle also gives S_OK, so removing a group twice is harmless.
HRESULT sOPCDataAccess::Remove_Group(OPCHANDLE hServerGroup) {
    ComPtr<sOPCGroup> removed;
    {
        const std::lock_guard lock(FCS);
        const auto found = std::find_if(FOPCGroup.begin(), FOPCGroup.end(), [hServerGroup](const auto& g) {
            return g->ServerHandle() == hServerGroup;
        });
        if (found == FOPCGroup.end())
            return S_OK;
        // Moved out before the erase, so the erase destroys only an empty pointer and the
        // reference itself is dropped after the lock is gone.
        removed = std::move(*found);
        FOPCGroup.erase(found);
    }
    // A group no client holds any more goes here, outside the lock.
    return S_OK;
}

HRESULT sOPCDataAccess::RemoveGroup(OPCHANDLE hServerGroup, BOOL) {
    return Remove_Group(hServerGroup);
}

HRESULT sOPCDataAccess::CreateGroupEnumerator(OPCENUMSCOPE dwScope, REFIID, LPUNKNOWN* ppUnk) {
    if (ppUnk == nullptr)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    // The connection and plain variants of a scope are treated alike, and a value not tested below
    // means private groups.
    GroupScope scope = GroupScope::Private;
    if (dwScope == OPC_ENUM_PUBLIC_CONNECTIONS || dwScope == OPC_ENUM_PUBLIC)
        scope = GroupScope::Public;
    else if (dwScope == OPC_ENUM_ALL_CONNECTIONS || dwScope == OPC_ENUM_ALL)
        scope = GroupScope::All;
    try {
        std::vector<std::u16string> names;
        // GroupNameList copies the names under FCS, so the enumerator is a snapshot that later
        // additions and removals do not change.
        for (const std::string& name : GroupNameList(scope))
            names.push_back(Utf8ToUtf16(name));
        *ppUnk = MakeStringEnumerator(std::move(names)).Detach();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ---- IOPCCommon ----

HRESULT sOPCDataAccess::SetLocaleID(LCID dwLcid) {
    // The locale is stored for GetLocaleID to return; the error texts do not depend on it.
    FLcid = dwLcid;
    return S_OK;
}

HRESULT sOPCDataAccess::GetLocaleID(LCID* pdwLcid) {
    if (pdwLcid == nullptr)
        return E_INVALIDARG;
    *pdwLcid = FLcid;
    return S_OK;
}

HRESULT sOPCDataAccess::QueryAvailableLocaleIDs(DWORD*, LCID**) {
    return S_FALSE;
}

HRESULT sOPCDataAccess::GetErrorString(HRESULT dwError, LPWSTR* ppString) {
    if (ppString == nullptr)
        return E_INVALIDARG;
    *ppString = CoTaskStrDupUtf8("Data Access Error " + std::to_string(dwError) + " ");
    return *ppString == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT sOPCDataAccess::SetClientName(LPCWSTR szName) {
    return GuardedCall([&]() -> HRESULT {
        std::string name = Utf16ToUtf8(WideView(szName));
        const std::lock_guard lock(client_mutex_);
        FClientName = std::move(name);
        return S_OK;
    });
}

// ---- IOPCServerPublicGroups ----

HRESULT sOPCDataAccess::GetPublicGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) {
    return Group_By_Name(szName, riid, ppUnk);
}

HRESULT sOPCDataAccess::RemovePublicGroup(OPCHANDLE hServerGroup, BOOL) {
    return Remove_Group(hServerGroup);
}

// ---- Shutdown connection ----

void sOPCDataAccess::ConnectEvent(IUnknown* sink, bool connected) {
    // Advising stores the sink and unadvising clears it; the mutex keeps this apart from the copy
    // ShutDown takes.
    const std::lock_guard lock(client_mutex_);
    FClientIUnknown = connected ? ComPtr<IUnknown>(sink) : nullptr;
}

HRESULT sOPCDataAccess::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    if (ppEnum != nullptr)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT sOPCDataAccess::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (ppCP == nullptr)
        return E_INVALIDARG;
    *ppCP = nullptr;
    if (riid != IID_IOPCShutdown)
        return E_NOINTERFACE;
    // The caller will release the pointer it receives, so a reference is added before the address
    // of this embedded member is handed out.
    FShutdown.AddRef();
    *ppCP = &FShutdown;
    return S_OK;
}

// The sink is copied under the mutex but called without it, because a client may unadvise from
// inside the call, and ConnectEvent then needs the same mutex. True means the request was sent,
// not that the client has disconnected.
bool sOPCDataAccess::ShutDown() {
    ComPtr<IOPCShutdown> sink;
    {
        const std::lock_guard lock(client_mutex_);
        sink = FClientIUnknown.As<IOPCShutdown>();
    }
    if (!sink)
        return false;
    sink->ShutdownRequest(u"Terminated by User.");
    return true;
}

// ---- IPersistFile ----

HRESULT sOPCDataAccess::GetClassID(CLSID*) {
    return S_FALSE;
}
// For IsDirty, S_FALSE is the standard answer for "no changes to save".
HRESULT sOPCDataAccess::IsDirty() {
    return S_FALSE;
}
HRESULT sOPCDataAccess::Load(LPCOLESTR, DWORD) {
    return S_FALSE;
}
HRESULT sOPCDataAccess::Save(LPCOLESTR, BOOL) {
    return S_FALSE;
}
HRESULT sOPCDataAccess::SaveCompleted(LPCOLESTR) {
    return S_FALSE;
}
HRESULT sOPCDataAccess::GetCurFile(LPOLESTR*) {
    return S_FALSE;
}

// ---- Own operations ----

int sOPCDataAccess::GroupCount(bool PublicFlag) {
    // FCS is a plain std::mutex, so code that already holds it must not call this or another
    // method that locks it.
    const std::lock_guard lock(FCS);
    return static_cast<int>(std::count_if(FOPCGroup.begin(), FOPCGroup.end(), [PublicFlag](const auto& g) {
        return g->IsPublic() == PublicFlag;
    }));
}

HRESULT sOPCDataAccess::ChangeGroupToPublic(const std::string& Name) {
    int index = -1;
    const ComPtr<sOPCGroup> group = FindGroupByName(Name, index);
    if (!group)
        return E_FAIL;
    group->MakePublic();
    return S_OK;
}

// Unlike AddGroup, this checks no name and calls no Init, so the caller has to pass a finished
// group with a name not yet in use.
void sOPCDataAccess::AddOPCGroup(ComPtr<sOPCGroup> group) {
    const std::lock_guard lock(FCS);
    FOPCGroup.push_back(std::move(group));
}

std::vector<std::string> sOPCDataAccess::GroupNameList(GroupScope scope) {
    std::vector<std::string> names;
    const std::lock_guard lock(FCS);
    // The right-hand comparison is true for Public and false for Private, so Public keeps groups
    // whose IsPublic is true and Private keeps those where it is false.
    for (const auto& group : FOPCGroup)
        if (scope == GroupScope::All || group->IsPublic() == (scope == GroupScope::Public))
            names.push_back(group->Name());
    return names;
}

// The reference is taken under the lock, so the returned group stays valid. The index is only a
// snapshot: removing an earlier group shifts it.
ComPtr<sOPCGroup> sOPCDataAccess::FindGroupByName(const std::string& Name, int& index) {
    const std::lock_guard lock(FCS);
    for (std::size_t i = 0; i < FOPCGroup.size(); ++i)
        if (FOPCGroup[i]->Name() == Name) {
            index = static_cast<int>(i);
            return FOPCGroup[i];
        }
    index = -1;
    return nullptr;
}

}  // namespace trelmo
