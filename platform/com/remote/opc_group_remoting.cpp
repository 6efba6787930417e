// Proxies and stubs of a group's interfaces and of its item enumerator.

#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/remote/interface_table.h"

namespace platform {

// Tells the remoting layer how calls on a group's COM interfaces and its item enumerator are
// marshalled. For each interface a Remoting specialization lists the methods as a tuple with one
// tag per parameter, and a proxy class overrides the interface and passes its arguments unchanged
// to Forward<N>, where N is the zero-based position in that tuple. SizeOf<N> and IidOf<N> count
// the method's parameters from zero in the same way. Overrides, tuple entries and tags must
// therefore stay in step: inserting an entry shifts the index of each later one.
// OpcGroupRemotables gathers the proxies into one table.
template <>
struct Remoting<IOPCItemMgt> {
    using I = IOPCItemMgt;
    using Methods = std::tuple<
        Method<&I::AddItems, In<DWORD>, InArray<OPCITEMDEF, SizeOf<0>>, OutArray<OPCITEMRESULT, SizeOf<0>>,
               OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::ValidateItems, In<DWORD>, InArray<OPCITEMDEF, SizeOf<0>>, In<BOOL>,
               OutArray<OPCITEMRESULT, SizeOf<0>>, OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::RemoveItems, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::SetActiveState, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, In<BOOL>,
               OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::SetClientHandles, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, InArray<OPCHANDLE, SizeOf<0>>,
               OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::SetDatatypes, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, InArray<VARTYPE, SizeOf<0>>,
               OutArray<HRESULT, SizeOf<0>>>,
        Method<&I::CreateEnumerator, In<IID>, OutInterface<IUnknown, IidOf<0>>>>;
};

// Apart from CreateEnumerator, the methods size their arrays by SizeOf<0>, which is dwCount. An
// AddItems call with dwCount 3 therefore sends three OPCITEMDEFs and brings back three results and
// three HRESULTs.
class OPCItemMgtProxy final : public InterfaceProxy<IOPCItemMgt> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // Both outputs are pointers to arrays that are allocated during the call; by COM convention
    // the caller frees them with CoTaskMemFree.
    HRESULT AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                     HRESULT** ppErrors) override {
        return Forward<0>(dwCount, pItemArray, ppAddResults, ppErrors);
    }
    HRESULT ValidateItems(DWORD dwCount, OPCITEMDEF* pItemArray, BOOL bBlobUpdate,
                          OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) override {
        return Forward<1>(dwCount, pItemArray, bBlobUpdate, ppValidationResults, ppErrors);
    }
    HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override {
        return Forward<2>(dwCount, phServer, ppErrors);
    }
    HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) override {
        return Forward<3>(dwCount, phServer, bActive, ppErrors);
    }
    // The two input arrays run in parallel, entry i of phClient belonging to entry i of phServer.
    // One dwCount sizes both, so each must hold at least that many handles.
    HRESULT SetClientHandles(DWORD dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                             HRESULT** ppErrors) override {
        return Forward<4>(dwCount, phServer, phClient, ppErrors);
    }
    HRESULT SetDatatypes(DWORD dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                         HRESULT** ppErrors) override {
        return Forward<5>(dwCount, phServer, pRequestedDatatypes, ppErrors);
    }
    // IidOf<0> ties the result to riid. The pointer is typed as IUnknown but stands for the
    // interface named by riid, so the two must travel in the same call.
    HRESULT CreateEnumerator(REFIID riid, LPUNKNOWN* ppUnk) override { return Forward<6>(riid, ppUnk); }
};

// InOptional marks the SetState pointers that may be null, meaning the caller leaves that setting
// alone. The revised rate, second in the list, is a plain Out because it only carries a value
// back.
template <>
struct Remoting<IOPCGroupStateMgt> {
    using I = IOPCGroupStateMgt;
    using Methods =
        std::tuple<Method<&I::GetState, Out<DWORD>, Out<BOOL>, Out<LPWSTR>, Out<LONG>, Out<FLOAT>, Out<DWORD>,
                          Out<OPCHANDLE>, Out<OPCHANDLE>>,
                   Method<&I::SetState, InOptional<DWORD>, Out<DWORD>, InOptional<BOOL>, InOptional<LONG>,
                          InOptional<FLOAT>, InOptional<DWORD>, InOptional<OPCHANDLE>>,
                   Method<&I::SetName, InString>,
                   Method<&I::CloneGroup, InString, In<IID>, OutInterface<IUnknown, IidOf<1>>>>;
};

class OPCGroupStateMgtProxy final : public InterfaceProxy<IOPCGroupStateMgt> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // Nothing but outputs. The name is a string allocated for the caller to free, while the other
    // values are written in place. The last two pointers share a type, so the compiler would not
    // notice if they were swapped here.
    HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                     FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup,
                     OPCHANDLE* phServerGroup) override {
        return Forward<0>(pUpdateRate, pActive, ppName, pTimeBias, pPercentDeadband, pLCID, phClientGroup,
                          phServerGroup);
    }
    // The pointers go on as they are, null ones included. A caller that only changes the active
    // flag passes null for the other optional inputs, so none of them may be dereferenced here.
    HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive, LONG* pTimeBias,
                     FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup) override {
        return Forward<1>(pRequestedUpdateRate, pRevisedUpdateRate, pActive, pTimeBias, pPercentDeadband,
                          pLCID, phClientGroup);
    }
    HRESULT SetName(LPCWSTR szName) override { return Forward<2>(szName); }
    // The name is parameter 0 and riid parameter 1, hence IidOf<1> in the table where
    // CreateEnumerator has IidOf<0>.
    HRESULT CloneGroup(LPCWSTR szName, REFIID riid, LPUNKNOWN* ppUnk) override {
        return Forward<3>(szName, riid, ppUnk);
    }
};

// This GetState shares its name with the one in IOPCGroupStateMgt but has a single output; the
// qualified member pointer selects the right one. MoveToPublic has no parameters, so its entry
// carries no tags.
template <>
struct Remoting<IOPCPublicGroupStateMgt> {
    using Methods = std::tuple<Method<&IOPCPublicGroupStateMgt::GetState, Out<BOOL>>,
                               Method<&IOPCPublicGroupStateMgt::MoveToPublic>>;
};

class OPCPublicGroupStateMgtProxy final : public InterfaceProxy<IOPCPublicGroupStateMgt> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT GetState(BOOL* pPublic) override { return Forward<0>(pPublic); }
    HRESULT MoveToPublic() override { return Forward<1>(); }
};

// The count's position differs between the two methods. Read starts with the data source, so
// dwCount is parameter 1 and its arrays use SizeOf<1>; Write starts with dwCount and uses
// SizeOf<0>.
template <>
struct Remoting<IOPCSyncIO> {
    using Methods =
        std::tuple<Method<&IOPCSyncIO::Read, In<OPCDATASOURCE>, In<DWORD>, InArray<OPCHANDLE, SizeOf<1>>,
                          OutArray<OPCITEMSTATE, SizeOf<1>>, OutArray<HRESULT, SizeOf<1>>>,
                   Method<&IOPCSyncIO::Write, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>,
                          InArray<VARIANT, SizeOf<0>>, OutArray<HRESULT, SizeOf<0>>>>;
};

class OPCSyncIOProxy final : public InterfaceProxy<IOPCSyncIO> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                 HRESULT** ppErrors) override {
        return Forward<0>(dwSource, dwCount, phServer, ppItemValues, ppErrors);
    }
    // The values are input only, so the caller still owns the VARIANTs, and whatever strings or
    // arrays they hold, after the call.
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) override {
        return Forward<1>(dwCount, phServer, pItemValues, ppErrors);
    }
};

// Here dwCount comes first in both Read and Write, unlike the synchronous Read, so their arrays
// use SizeOf<0>. The scalars that sit between the arrays do not affect that index.
template <>
struct Remoting<IOPCAsyncIO2> {
    using I = IOPCAsyncIO2;
    using Methods =
        std::tuple<Method<&I::Read, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, In<DWORD>, Out<DWORD>,
                          OutArray<HRESULT, SizeOf<0>>>,
                   Method<&I::Write, In<DWORD>, InArray<OPCHANDLE, SizeOf<0>>, InArray<VARIANT, SizeOf<0>>,
                          In<DWORD>, Out<DWORD>, OutArray<HRESULT, SizeOf<0>>>,
                   Method<&I::Refresh2, In<OPCDATASOURCE>, In<DWORD>, Out<DWORD>>,
                   Method<&I::Cancel2, In<DWORD>>, Method<&I::SetEnable, In<BOOL>>,
                   Method<&I::GetEnable, Out<BOOL>>>;
};

class OPCAsyncIO2Proxy final : public InterfaceProxy<IOPCAsyncIO2> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // Brings back a cancel id and per-item errors but no values. In OPC Data Access those arrive
    // later through the client's callback, which carries dwTransactionID so the client can match
    // them to this request.
    HRESULT Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                 HRESULT** ppErrors) override {
        return Forward<0>(dwCount, phServer, dwTransactionID, pdwCancelID, ppErrors);
    }
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                  DWORD* pdwCancelID, HRESULT** ppErrors) override {
        return Forward<1>(dwCount, phServer, pItemValues, dwTransactionID, pdwCancelID, ppErrors);
    }
    HRESULT Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) override {
        return Forward<2>(dwSource, dwTransactionID, pdwCancelID);
    }
    // Expects the id returned through pdwCancelID by Read, Write or Refresh2, not the caller's
    // transaction id. Both are DWORDs, so a mix-up would compile.
    HRESULT Cancel2(DWORD dwCancelID) override { return Forward<3>(dwCancelID); }
    HRESULT SetEnable(BOOL bEnable) override { return Forward<4>(bEnable); }
    HRESULT GetEnable(BOOL* pbEnable) override { return Forward<5>(pbEnable); }
};

// Next sizes its array by SizeOf<2>, the fetched count, and not by the requested count in
// parameter 0. Clone has no riid parameter, so FixedIid supplies the interface id from the type.
template <>
struct Remoting<IEnumOPCItemAttributes> {
    using I = IEnumOPCItemAttributes;
    using Methods =
        std::tuple<Method<&I::Next, In<ULONG>, OutArray<OPCITEMATTRIBUTES, SizeOf<2>>, Out<ULONG>>,
                   Method<&I::Skip, In<ULONG>>, Method<&I::Reset>,
                   Method<&I::Clone, OutInterface<IEnumOPCItemAttributes, FixedIid<IEnumOPCItemAttributes>>>>;
};

class EnumOPCItemAttributesProxy final : public InterfaceProxy<IEnumOPCItemAttributes> {
  public:
    using InterfaceProxy::InterfaceProxy;

    // celt is an upper limit. If 10 items are requested and 3 remain, pceltFetched comes back as 3
    // and the array has three elements, so readers must go by the fetched count.
    HRESULT Next(ULONG celt, OPCITEMATTRIBUTES** ppItemArray, ULONG* pceltFetched) override {
        return Forward<0>(celt, ppItemArray, pceltFetched);
    }
    HRESULT Skip(ULONG celt) override { return Forward<1>(celt); }
    HRESULT Reset() override { return Forward<2>(); }
    HRESULT Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) override {
        return Forward<3>(ppEnumItemAttributes);
    }
};

// The function-local static is built once, on the first call, and lives until the program ends, so
// the returned span stays valid. A new proxy in this file has to be added here to be part of the
// table.
std::span<const RemotableInterface> OpcGroupRemotables() {
    static const RemotableInterface family[] = {DescribeRemotable<OPCItemMgtProxy>(),
                                                DescribeRemotable<OPCGroupStateMgtProxy>(),
                                                DescribeRemotable<OPCPublicGroupStateMgtProxy>(),
                                                DescribeRemotable<OPCSyncIOProxy>(),
                                                DescribeRemotable<OPCAsyncIO2Proxy>(),
                                                DescribeRemotable<EnumOPCItemAttributesProxy>()};
    return family;
}

}  // namespace platform
