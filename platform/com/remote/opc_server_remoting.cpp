// Proxies and stubs of the server object's interfaces.

#include "platform/com/opc_browse_interfaces.h"
#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/remote/interface_table.h"

namespace platform {

// Describes how calls on the server object's interfaces are marshalled: groups, common locale
// settings, public groups, address space browsing and item properties. Each Remoting
// specialization pairs a method with its parameter tags, and the matching proxy forwards its
// arguments by the method's zero-based place in that list. Array tags name the parameter that
// holds the element count, which may be an input or an output, and interface tags name either the
// parameter holding the requested id or a fixed type. OpcServerRemotables publishes the proxies as
// one table, so a method change has to reach both its tuple entry and its override.
template <>
struct Remoting<IOPCServer> {
    using Methods =
        std::tuple<Method<&IOPCServer::AddGroup, InString, In<BOOL>, In<DWORD>, In<OPCHANDLE>,
                          InOptional<LONG>, InOptional<FLOAT>, In<DWORD>, Out<OPCHANDLE>, Out<DWORD>, In<IID>,
                          OutInterface<IUnknown, IidOf<9>>>,
                   Method<&IOPCServer::GetErrorString, In<HRESULT>, In<LCID>, Out<LPWSTR>>,
                   Method<&IOPCServer::GetGroupByName, InString, In<IID>, OutInterface<IUnknown, IidOf<1>>>,
                   Method<&IOPCServer::GetStatus, OutRecord<OPCSERVERSTATUS>>,
                   Method<&IOPCServer::RemoveGroup, In<OPCHANDLE>, In<BOOL>>,
                   Method<&IOPCServer::CreateGroupEnumerator, In<OPCENUMSCOPE>, In<IID>,
                          OutInterface<IUnknown, IidOf<1>>>>;
};

class OPCServerProxy final : public InterfaceProxy<IOPCServer> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // Counting from szName as 0, riid is parameter 9, which is what IidOf<9> refers to; a
    // parameter added before it would require a new index. pTimeBias and pPercentDeadband are
    // optional inputs and may be null, whereas phServerGroup and pRevisedUpdateRate are outputs.
    HRESULT AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
                     LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID, OPCHANDLE* phServerGroup,
                     DWORD* pRevisedUpdateRate, REFIID riid, LPUNKNOWN* ppUnk) override {
        return Forward<0>(szName, bActive, dwRequestedUpdateRate, hClientGroup, pTimeBias, pPercentDeadband,
                          dwLCID, phServerGroup, pRevisedUpdateRate, riid, ppUnk);
    }
    // dwError is an ordinary input, the code to be translated, and is separate from the HRESULT
    // that reports whether this call worked. The returned string is the caller's to free.
    HRESULT GetErrorString(HRESULT dwError, LCID dwLocale, LPWSTR* ppString) override {
        return Forward<1>(dwError, dwLocale, ppString);
    }
    HRESULT GetGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) override {
        return Forward<2>(szName, riid, ppUnk);
    }
    // OutRecord covers a single structure returned through a double pointer, so no count is
    // needed. The structure is allocated for the caller, who frees it along with the vendor string
    // inside it.
    HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) override { return Forward<3>(ppServerStatus); }
    HRESULT RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce) override {
        return Forward<4>(hServerGroup, bForce);
    }
    // riid decides what kind of enumerator is returned, so the caller must treat ppUnk as the
    // interface it asked for, not merely as IUnknown.
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE dwScope, REFIID riid, LPUNKNOWN* ppUnk) override {
        return Forward<5>(dwScope, riid, ppUnk);
    }
};

// QueryAvailableLocaleIDs takes no count from the caller. Its SizeOf<0> points at an Out
// parameter, so the array's length is known only once the server has answered.
template <>
struct Remoting<IOPCCommon> {
    using Methods =
        std::tuple<Method<&IOPCCommon::SetLocaleID, In<LCID>>, Method<&IOPCCommon::GetLocaleID, Out<LCID>>,
                   Method<&IOPCCommon::QueryAvailableLocaleIDs, Out<DWORD>, OutArray<LCID, SizeOf<0>>>,
                   Method<&IOPCCommon::GetErrorString, In<HRESULT>, Out<LPWSTR>>,
                   Method<&IOPCCommon::SetClientName, InString>>;
};

class OPCCommonProxy final : public InterfaceProxy<IOPCCommon> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT SetLocaleID(LCID dwLcid) override { return Forward<0>(dwLcid); }
    HRESULT GetLocaleID(LCID* pdwLcid) override { return Forward<1>(pdwLcid); }
    // If the server reports 4 in pdwCount, pdwLcid receives an array of four LCIDs, which the
    // caller frees.
    HRESULT QueryAvailableLocaleIDs(DWORD* pdwCount, LCID** pdwLcid) override {
        return Forward<2>(pdwCount, pdwLcid);
    }
    // Unlike the IOPCServer method of the same name, this one has no locale parameter; in OPC
    // Common the text follows the locale chosen through SetLocaleID.
    HRESULT GetErrorString(HRESULT dwError, LPWSTR* ppString) override {
        return Forward<3>(dwError, ppString);
    }
    HRESULT SetClientName(LPCWSTR szName) override { return Forward<4>(szName); }
};

// The name comes first, so riid is parameter 1 and the lookup uses IidOf<1>.
template <>
struct Remoting<IOPCServerPublicGroups> {
    using Methods = std::tuple<Method<&IOPCServerPublicGroups::GetPublicGroupByName, InString, In<IID>,
                                      OutInterface<IUnknown, IidOf<1>>>,
                               Method<&IOPCServerPublicGroups::RemovePublicGroup, In<OPCHANDLE>, In<BOOL>>>;
};

class OPCServerPublicGroupsProxy final : public InterfaceProxy<IOPCServerPublicGroups> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT GetPublicGroupByName(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) override {
        return Forward<0>(szName, riid, ppUnk);
    }
    HRESULT RemovePublicGroup(OPCHANDLE hServerGroup, BOOL bForce) override {
        return Forward<1>(hServerGroup, bForce);
    }
};

// Both browse methods return an IEnumString and take no riid, so FixedIid names the interface in
// the table.
template <>
struct Remoting<IOPCBrowseServerAddressSpace> {
    using I = IOPCBrowseServerAddressSpace;
    using Methods =
        std::tuple<Method<&I::QueryOrganization, Out<OPCNAMESPACETYPE>>,
                   Method<&I::ChangeBrowsePosition, In<OPCBROWSEDIRECTION>, InString>,
                   Method<&I::BrowseOPCItemIDs, In<OPCBROWSETYPE>, InString, In<VARTYPE>, In<DWORD>,
                          OutInterface<IEnumString, FixedIid<IEnumString>>>,
                   Method<&I::GetItemID, InString, Out<LPWSTR>>,
                   Method<&I::BrowseAccessPaths, InString, OutInterface<IEnumString, FixedIid<IEnumString>>>>;
};

class OPCBrowseServerAddressSpaceProxy final : public InterfaceProxy<IOPCBrowseServerAddressSpace> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT QueryOrganization(OPCNAMESPACETYPE* pNameSpaceType) override {
        return Forward<0>(pNameSpaceType);
    }
    // The browse position is state kept by the server object, so later browse and GetItemID calls
    // depend on earlier calls to this method and their order must be preserved.
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION dwBrowseDirection, LPCWSTR szString) override {
        return Forward<1>(dwBrowseDirection, szString);
    }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE dwBrowseFilterType, LPCWSTR szFilterCriteria,
                             VARTYPE vtDataTypeFilter, DWORD dwAccessRightsFilter,
                             LPENUMSTRING* ppIEnumString) override {
        return Forward<2>(dwBrowseFilterType, szFilterCriteria, vtDataTypeFilter, dwAccessRightsFilter,
                          ppIEnumString);
    }
    // szItemDataID lacks const but is tagged InString, so it is only sent; the result comes back
    // as a new string through szItemID.
    HRESULT GetItemID(LPWSTR szItemDataID, LPWSTR* szItemID) override {
        return Forward<3>(szItemDataID, szItemID);
    }
    HRESULT BrowseAccessPaths(LPCWSTR szItemID, LPENUMSTRING* ppIEnumString) override {
        return Forward<4>(szItemID, ppIEnumString);
    }
};

// The item id is parameter 0 in these methods, which puts the count at 1 and explains SizeOf<1>
// throughout. That count is an output in QueryAvailableProperties and an input in the other two.
template <>
struct Remoting<IOPCItemProperties> {
    using I = IOPCItemProperties;
    using Methods =
        std::tuple<Method<&I::QueryAvailableProperties, InString, Out<DWORD>, OutArray<DWORD, SizeOf<1>>,
                          OutArray<LPWSTR, SizeOf<1>>, OutArray<VARTYPE, SizeOf<1>>>,
                   Method<&I::GetItemProperties, InString, In<DWORD>, InArray<DWORD, SizeOf<1>>,
                          OutArray<VARIANT, SizeOf<1>>, OutArray<HRESULT, SizeOf<1>>>,
                   Method<&I::LookupItemIDs, InString, In<DWORD>, InArray<DWORD, SizeOf<1>>,
                          OutArray<LPWSTR, SizeOf<1>>, OutArray<HRESULT, SizeOf<1>>>>;
};

class OPCItemPropertiesProxy final : public InterfaceProxy<IOPCItemProperties> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // The three arrays run in parallel and share pdwCount: a count of 5 means five ids, five
    // descriptions and five types. The caller frees each description string as well as the arrays.
    HRESULT QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                     LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) override {
        return Forward<0>(szItemID, pdwCount, ppPropertyIDs, ppDescriptions, ppvtDataTypes);
    }
    // The caller sets dwCount here, and values and errors come back in the order of
    // pdwPropertyIDs. Entry i of ppErrors tells whether entry i of ppvData is usable.
    HRESULT GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs, VARIANT** ppvData,
                              HRESULT** ppErrors) override {
        return Forward<1>(szItemID, dwCount, pdwPropertyIDs, ppvData, ppErrors);
    }
    // Returns an array of strings, so freeing it takes two steps: each string first, then the
    // array that holds their pointers.
    HRESULT LookupItemIDs(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs, LPWSTR** ppszNewItemIDs,
                          HRESULT** ppErrors) override {
        return Forward<2>(szItemID, dwCount, pdwPropertyIDs, ppszNewItemIDs, ppErrors);
    }
};

// The span refers to static storage and may be kept after the call. An interface whose proxy is
// not listed here is absent from the table, even if its Remoting specialization exists.
std::span<const RemotableInterface> OpcServerRemotables() {
    static const RemotableInterface family[] = {
        DescribeRemotable<OPCServerProxy>(), DescribeRemotable<OPCCommonProxy>(),
        DescribeRemotable<OPCServerPublicGroupsProxy>(),
        DescribeRemotable<OPCBrowseServerAddressSpaceProxy>(), DescribeRemotable<OPCItemPropertiesProxy>()};
    return family;
}

}  // namespace platform
