#pragma once
// sOPCDataAccess: the server object each OPC client gets. Group management, public groups, common
// functions, browsing and item properties, and the shutdown connection. It owns the client's groups
// (the list holds a reference to each) and registers with the root, which counts clients and groups
// and asks every client to disconnect when the program closes.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/persist_file.h"
#include "trelmo/opc/browse.h"
#include "trelmo/opc/group.h"
#include "trelmo/opc/server_context.h"
#include "trelmo/opc/server_link.h"

namespace trelmo {

// Scopes of GroupNameList.
enum class GroupScope { Private = 0, Public = 1, All = 2 };

class sOPCDataAccess final
    : public platform::ComObject<platform::IOPCServer, platform::IOPCCommon, platform::IOPCServerPublicGroups,
                                 platform::IOPCBrowseServerAddressSpace, platform::IOPCItemProperties,
                                 platform::IConnectionPointContainer, platform::IPersistFile> {
  public:
    using HRESULT = platform::HRESULT;
    using DWORD = platform::DWORD;
    using OPCHANDLE = platform::OPCHANDLE;

    explicit sOPCDataAccess(const ServerContext& context);
    ~sOPCDataAccess() override;

    // Waits until the program has started, builds the address space (only the first client does;
    // a second waits for it) and registers with the root. The class factory runs it once.
    void Initialize();

    // IOPCServer
    HRESULT AddGroup(platform::LPCWSTR szName, platform::BOOL bActive, DWORD dwRequestedUpdateRate,
                     OPCHANDLE hClientGroup, platform::LONG* pTimeBias, platform::FLOAT* pPercentDeadband,
                     DWORD dwLCID, OPCHANDLE* phServerGroup, DWORD* pRevisedUpdateRate, platform::REFIID riid,
                     platform::LPUNKNOWN* ppUnk) override;
    HRESULT GetErrorString(HRESULT dwError, platform::LCID dwLocale, platform::LPWSTR* ppString) override;
    HRESULT GetGroupByName(platform::LPCWSTR szName, platform::REFIID riid,
                           platform::LPUNKNOWN* ppUnk) override;
    HRESULT GetStatus(platform::OPCSERVERSTATUS** ppServerStatus) override;
    HRESULT RemoveGroup(OPCHANDLE hServerGroup, platform::BOOL bForce) override;
    HRESULT CreateGroupEnumerator(platform::OPCENUMSCOPE dwScope, platform::REFIID riid,
                                  platform::LPUNKNOWN* ppUnk) override;

    // IOPCCommon
    HRESULT SetLocaleID(platform::LCID dwLcid) override;
    HRESULT GetLocaleID(platform::LCID* pdwLcid) override;
    HRESULT QueryAvailableLocaleIDs(DWORD* pdwCount, platform::LCID** pdwLcid) override;
    HRESULT GetErrorString(HRESULT dwError, platform::LPWSTR* ppString) override;
    HRESULT SetClientName(platform::LPCWSTR szName) override;

    // IOPCServerPublicGroups
    HRESULT GetPublicGroupByName(platform::LPCWSTR szName, platform::REFIID riid,
                                 platform::LPUNKNOWN* ppUnk) override;
    HRESULT RemovePublicGroup(OPCHANDLE hServerGroup, platform::BOOL bForce) override;

    // IOPCBrowseServerAddressSpace
    HRESULT QueryOrganization(platform::OPCNAMESPACETYPE* pNameSpaceType) override;
    HRESULT ChangeBrowsePosition(platform::OPCBROWSEDIRECTION dwBrowseDirection,
                                 platform::LPCWSTR szString) override;
    HRESULT BrowseOPCItemIDs(platform::OPCBROWSETYPE dwBrowseFilterType, platform::LPCWSTR szFilterCriteria,
                             platform::VARTYPE vtDataTypeFilter, DWORD dwAccessRightsFilter,
                             platform::LPENUMSTRING* ppIEnumString) override;
    HRESULT GetItemID(platform::LPWSTR szItemDataID, platform::LPWSTR* szItemID) override;
    HRESULT BrowseAccessPaths(platform::LPCWSTR szItemID, platform::LPENUMSTRING* ppIEnumString) override;

    // IOPCItemProperties
    HRESULT QueryAvailableProperties(platform::LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                     platform::LPWSTR** ppDescriptions,
                                     platform::VARTYPE** ppvtDataTypes) override;
    HRESULT GetItemProperties(platform::LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                              platform::VARIANT** ppvData, HRESULT** ppErrors) override;
    HRESULT LookupItemIDs(platform::LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs,
                          platform::LPWSTR** ppszNewItemIDs, HRESULT** ppErrors) override;

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(platform::IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(platform::REFIID riid, platform::IConnectionPoint** ppCP) override;

    // IPersistFile: nothing is persisted.
    HRESULT GetClassID(platform::CLSID* pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(platform::LPCOLESTR pszFileName, DWORD dwMode) override;
    HRESULT Save(platform::LPCOLESTR pszFileName, platform::BOOL fRemember) override;
    HRESULT SaveCompleted(platform::LPCOLESTR pszFileName) override;
    HRESULT GetCurFile(platform::LPOLESTR* ppszFileName) override;

    // Own operations.
    // Sends "Terminated by User." to the advised shutdown sink; false when there is none.
    bool ShutDown();
    int GroupCount(bool PublicFlag);
    HRESULT ChangeGroupToPublic(const std::string& Name);
    void AddOPCGroup(platform::ComPtr<sOPCGroup> group);
    std::vector<std::string> GroupNameList(GroupScope scope);
    // The first listed group with exactly that name and its position, or null and -1.
    platform::ComPtr<sOPCGroup> FindGroupByName(const std::string& Name, int& index);
    void Set_Last_Update(double now) { FLastDataUpdateToClient = now; }

    // Ends with the build's version: the status numbers themselves stay 1.1.1 for the clients.
    static constexpr char kVendorInfo[] =
        "Trelmo OPC Data Access server for SEB-2A, PSCh-3TA and PSCh-3ART meters, version ";

  protected:
    void* FindInterface(platform::REFIID riid) override;

  private:
    void ConnectEvent(platform::IUnknown* sink, bool connected);
    HRESULT Group_By_Name(platform::LPCWSTR szName, platform::REFIID riid, platform::LPUNKNOWN* ppUnk);
    HRESULT Remove_Group(OPCHANDLE hServerGroup);

    const ServerContext context_;
    const std::shared_ptr<ServerLink> link_;
    sOPCBrowse FOPCBrowse;
    std::mutex FCS;
    std::vector<platform::ComPtr<sOPCGroup>> FOPCGroup;  // guarded by FCS
    std::atomic<platform::LCID> FLcid{0};
    std::mutex client_mutex_;
    std::string FClientName;                               // guarded by client_mutex_
    platform::ComPtr<platform::IUnknown> FClientIUnknown;  // guarded by client_mutex_
    double FStartTime = 0;
    std::atomic<double> FLastDataUpdateToClient{0};
    platform::ConnectionPoint FShutdown;
    bool registered_ = false;
};

}  // namespace trelmo
