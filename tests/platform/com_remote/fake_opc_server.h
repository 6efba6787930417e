#pragma once
// A small OPC server for transport and client tests: two meters "M1" (items "Psum", "Ua" and the
// read-only text "Name") and "M2" (no items), groups with synchronous reads and writes, data
// callbacks sent when the test (or the serving program's ticker) says so, and the shutdown
// connection.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"

namespace fake {

using namespace platform;

inline constexpr CLSID CLSID_FakeServer{
    0x0F0E0D0C, 0x1111, 0x2222, {0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
inline constexpr char kFakeProgId[] = "Fake.OPCServer";

// Objects alive in this process, so tests can see that every reference came back.
extern std::atomic<int> g_live_servers;
extern std::atomic<int> g_live_groups;

class FakeGroup;

class FakeServer
    : public ComObject<IOPCServer, IOPCCommon, IOPCBrowseServerAddressSpace, IConnectionPointContainer> {
  public:
    FakeServer();
    ~FakeServer() override;

    HRESULT AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
                     LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID, OPCHANDLE* phServerGroup,
                     DWORD* pRevisedUpdateRate, REFIID riid, LPUNKNOWN* ppUnk) override;
    HRESULT GetErrorString(HRESULT dwError, LCID dwLocale, LPWSTR* ppString) override;
    HRESULT GetGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) override;
    HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) override;
    HRESULT RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce) override;
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE dwScope, REFIID riid, LPUNKNOWN* ppUnk) override;

    HRESULT SetLocaleID(LCID dwLcid) override;
    HRESULT GetLocaleID(LCID* pdwLcid) override;
    HRESULT QueryAvailableLocaleIDs(DWORD* pdwCount, LCID** pdwLcid) override;
    HRESULT GetErrorString(HRESULT dwError, LPWSTR* ppString) override;
    // The name "block" holds the call until Unblock: a server that stops answering.
    HRESULT SetClientName(LPCWSTR szName) override;

    HRESULT QueryOrganization(OPCNAMESPACETYPE* pNameSpaceType) override;
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION dwBrowseDirection, LPCWSTR szString) override;
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE dwBrowseFilterType, LPCWSTR szFilterCriteria,
                             VARTYPE vtDataTypeFilter, DWORD dwAccessRightsFilter,
                             LPENUMSTRING* ppIEnumString) override;
    HRESULT GetItemID(LPWSTR szItemDataID, LPWSTR* szItemID) override;
    HRESULT BrowseAccessPaths(LPCWSTR szItemID, LPENUMSTRING* ppIEnumString) override;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // Sends "Terminated by User." to the advised shutdown sink; false when there is none.
    bool ShutDown();
    // Sends every group's active items to its data callback.
    void Tick();
    void Unblock();
    // The thread that served the last SetLocaleID: where a call a client makes from its callback runs.
    std::thread::id locale_thread();

  private:
    std::mutex mutex_;
    std::vector<ComPtr<FakeGroup>> groups_;
    std::string client_name_;
    std::thread::id locale_thread_;
    std::string position_;  // "" at the root, else the meter
    bool blocked_ = false;
    std::condition_variable unblocked_;
    ComPtr<IOPCShutdown> shutdown_sink_;
    ConnectionPoint shutdown_point_;
};

// The server objects alive now, each with a reference for the caller.
std::vector<ComPtr<FakeServer>> LiveServers();

// Registers the fake server's class factory in this process's class table.
DWORD RegisterFakeServerClass();

}  // namespace fake
