// Proxies and stubs of the client's sinks, through which the server calls back.

#include "platform/com/opc_common_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/remote/interface_table.h"

namespace platform {

// Describes how each callback argument travels. A tuple position is the number the proxy passes to
// Forward, so the two must change together. SizeOf counts arguments from zero: dwCount is argument
// 4 of the data methods but argument 3 of OnWriteComplete, which has one HRESULT fewer before it.
// With dwCount 3, each of the five data arrays holds three elements.
template <>
struct Remoting<IOPCDataCallback> {
    using I = IOPCDataCallback;
    // OnDataChange and OnReadComplete carry the same arrays.
    template <auto Member>
    using DataMethod =
        Method<Member, In<DWORD>, In<OPCHANDLE>, In<HRESULT>, In<HRESULT>, In<DWORD>,
               InArray<OPCHANDLE, SizeOf<4>>, InArray<VARIANT, SizeOf<4>>, InArray<WORD, SizeOf<4>>,
               InArray<FILETIME, SizeOf<4>>, InArray<HRESULT, SizeOf<4>>>;
    using Methods = std::tuple<DataMethod<&I::OnDataChange>, DataMethod<&I::OnReadComplete>,
                               Method<&I::OnWriteComplete, In<DWORD>, In<OPCHANDLE>, In<HRESULT>, In<DWORD>,
                                      InArray<OPCHANDLE, SizeOf<3>>, InArray<HRESULT, SizeOf<3>>>,
                               Method<&I::OnCancelComplete, In<DWORD>, In<OPCHANDLE>>>;
};

// Stands in for the client's sink in the server's process: each override only names its table
// entry and passes its arguments on in declared order.
class OPCDataCallbackProxy final : public InterfaceProxy<IOPCDataCallback> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                         DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                         FILETIME* pftTimeStamps, HRESULT* pErrors) override {
        return Forward<0>(dwTransid, hGroup, hrMasterquality, hrMastererror, dwCount, phClientItems, pvValues,
                          pwQualities, pftTimeStamps, pErrors);
    }
    // The argument list is the same as that of OnDataChange, so the index 1 is all that keeps the
    // two apart; a wrong number would still match the types.
    HRESULT OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                           DWORD dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities,
                           FILETIME* pftTimeStamps, HRESULT* pErrors) override {
        return Forward<1>(dwTransid, hGroup, hrMasterquality, hrMastererror, dwCount, phClientItems, pvValues,
                          pwQualities, pftTimeStamps, pErrors);
    }
    HRESULT OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT hrMastererr, DWORD dwCount,
                            OPCHANDLE* pClienthandles, HRESULT* pErrors) override {
        return Forward<2>(dwTransid, hGroup, hrMastererr, dwCount, pClienthandles, pErrors);
    }
    HRESULT OnCancelComplete(DWORD dwTransid, OPCHANDLE hGroup) override {
        return Forward<3>(dwTransid, hGroup);
    }
};

// The specialization stands before the proxy because it has to be declared before anything
// instantiates Remoting for this interface.
template <>
struct Remoting<IOPCShutdown> {
    using Methods = std::tuple<Method<&IOPCShutdown::ShutdownRequest, InString>>;
};

class OPCShutdownProxy final : public InterfaceProxy<IOPCShutdown> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT ShutdownRequest(LPCWSTR szReason) override { return Forward<0>(szReason); }
};

// Lists the sink interfaces for the remoting table. The array is static, so it is built once, on
// the first call, and the returned span stays valid afterwards. A new sink needs a Remoting
// description, a proxy class and an entry here.
std::span<const RemotableInterface> SinkRemotables() {
    static const RemotableInterface family[] = {DescribeRemotable<OPCDataCallbackProxy>(),
                                                DescribeRemotable<OPCShutdownProxy>()};
    return family;
}

}  // namespace platform
