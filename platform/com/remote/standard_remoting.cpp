// Proxies and stubs of the standard interfaces: class factory, connection points, persistence and
// the enumerators.

#include "platform/com/class_factory.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/enumerators.h"
#include "platform/com/persist_file.h"
#include "platform/com/remote/interface_table.h"

namespace platform {

// The type of the object CreateInstance returns is known only at run time, so IidOf<1> points to
// argument 1, riid, for the interface ID of the out pointer. Changing the argument order means
// changing that index.
template <>
struct Remoting<IClassFactory> {
    using Methods = std::tuple<
        Method<&IClassFactory::CreateInstance, InInterface<IUnknown>, In<IID>, OutInterface<void, IidOf<1>>>,
        Method<&IClassFactory::LockServer, In<BOOL>>>;
};

// Lets a client create objects through a factory in another process; the new object comes back as
// an interface pointer of type riid.
class ClassFactoryProxy final : public InterfaceProxy<IClassFactory> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
        return Forward<0>(pUnkOuter, riid, ppvObject);
    }
    HRESULT LockServer(BOOL fLock) override { return Forward<1>(fLock); }
};

// Both methods return an interface whose type is settled by the signature, hence FixedIid. In
// FindConnectionPoint, riid names the outgoing interface being looked for, not the type of the
// returned pointer, so IidOf would be wrong here.
template <>
struct Remoting<IConnectionPointContainer> {
    using I = IConnectionPointContainer;
    using Methods = std::tuple<
        Method<&I::EnumConnectionPoints,
               OutInterface<IEnumConnectionPoints, FixedIid<IEnumConnectionPoints>>>,
        Method<&I::FindConnectionPoint, In<IID>, OutInterface<IConnectionPoint, FixedIid<IConnectionPoint>>>>;
};

class ConnectionPointContainerProxy final : public InterfaceProxy<IConnectionPointContainer> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override { return Forward<0>(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        return Forward<1>(riid, ppCP);
    }
};

// Advise is where the direction turns round: the client's sink goes in as an interface pointer,
// and the server later calls it through the sink proxies. It travels as plain IUnknown, as the
// signature has it, and the DWORD that comes back is the cookie Unadvise takes.
template <>
struct Remoting<IConnectionPoint> {
    using I = IConnectionPoint;
    using Methods =
        std::tuple<Method<&I::GetConnectionInterface, Out<IID>>,
                   Method<&I::GetConnectionPointContainer,
                          OutInterface<IConnectionPointContainer, FixedIid<IConnectionPointContainer>>>,
                   Method<&I::Advise, InInterface<IUnknown>, Out<DWORD>>, Method<&I::Unadvise, In<DWORD>>,
                   Method<&I::EnumConnections, OutInterface<IEnumConnections, FixedIid<IEnumConnections>>>>;
};

// The indexes 0 to 4 follow the tuple above, which keeps the declaration order of the interface.
class ConnectionPointProxy final : public InterfaceProxy<IConnectionPoint> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT GetConnectionInterface(IID* pIID) override { return Forward<0>(pIID); }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override {
        return Forward<1>(ppCPC);
    }
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override { return Forward<2>(pUnkSink, pdwCookie); }
    HRESULT Unadvise(DWORD dwCookie) override { return Forward<3>(dwCookie); }
    HRESULT EnumConnections(IEnumConnections** ppEnum) override { return Forward<4>(ppEnum); }
};

// The four methods every enumerator has, over elements of type T.
template <class I, class T>
struct EnumeratorMethods {
    using Methods =
        std::tuple<Method<&I::Next, In<ULONG>, FillArray<T, 0, 2>, Out<ULONG>>, Method<&I::Skip, In<ULONG>>,
                   Method<&I::Reset>, Method<&I::Clone, OutInterface<I, FixedIid<I>>>>;
};

// Each enumerator differs only in its element type, which must be the one its Next method takes.
// In FillArray<T, 0, 2>, argument 0 (celt) is the room in the array and argument 2 (pceltFetched)
// the number filled: asking for 10 when 4 remain gives an array of 10 with 4 elements in use.
template <>
struct Remoting<IEnumConnections> : EnumeratorMethods<IEnumConnections, CONNECTDATA> {};
template <>
struct Remoting<IEnumConnectionPoints> : EnumeratorMethods<IEnumConnectionPoints, IConnectionPoint*> {};
template <>
struct Remoting<IEnumString> : EnumeratorMethods<IEnumString, LPOLESTR> {};
template <>
struct Remoting<IEnumUnknown> : EnumeratorMethods<IEnumUnknown, IUnknown*> {};

// One proxy class serves all four enumerators. T has to match the element type of I::Next, or the
// override does not compile.
template <class I, class T>
class EnumeratorProxy final : public InterfaceProxy<I> {
  public:
    using InterfaceProxy<I>::InterfaceProxy;

    // The base class depends on I, so Forward is found only through this->, and the template
    // keyword makes the < after it open an argument list.
    HRESULT Next(ULONG celt, T* rgelt, ULONG* pceltFetched) override {
        return this->template Forward<0>(celt, rgelt, pceltFetched);
    }
    HRESULT Skip(ULONG celt) override { return this->template Forward<1>(celt); }
    HRESULT Reset() override { return this->template Forward<2>(); }
    HRESULT Clone(I** ppenum) override { return this->template Forward<3>(ppenum); }
};

// IPersist has an entry of its own besides IPersistFile, since a client may ask for either
// interface ID.
template <>
struct Remoting<IPersist> {
    using Methods = std::tuple<Method<&IPersist::GetClassID, Out<CLSID>>>;
};

class PersistProxy final : public InterfaceProxy<IPersist> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT GetClassID(CLSID* pClassID) override { return Forward<0>(pClassID); }
};

// The table starts with GetClassID, which belongs to IPersist, so the methods of IPersistFile
// itself begin at 1 and Load is 2. Leaving the inherited method out would shift every later index.
template <>
struct Remoting<IPersistFile> {
    using I = IPersistFile;
    using Methods = std::tuple<Method<&I::GetClassID, Out<CLSID>>, Method<&I::IsDirty>,
                               Method<&I::Load, InString, In<DWORD>>, Method<&I::Save, InString, In<BOOL>>,
                               Method<&I::SaveCompleted, InString>, Method<&I::GetCurFile, Out<LPWSTR>>>;
};

class PersistFileProxy final : public InterfaceProxy<IPersistFile> {
  public:
    using InterfaceProxy::InterfaceProxy;

    HRESULT GetClassID(CLSID* pClassID) override { return Forward<0>(pClassID); }
    // There is nothing to carry either way except the result code, which is the answer itself:
    // S_OK for changed, S_FALSE for unchanged.
    HRESULT IsDirty() override { return Forward<1>(); }
    HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) override { return Forward<2>(pszFileName, dwMode); }
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override {
        return Forward<3>(pszFileName, fRemember);
    }
    HRESULT SaveCompleted(LPCOLESTR pszFileName) override { return Forward<4>(pszFileName); }
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override { return Forward<5>(ppszFileName); }
};

// Lists the standard interfaces for the remoting table. Each enumerator is entered with its own
// element type, matching its Remoting description. The array is static, so the span outlives the
// call.
std::span<const RemotableInterface> StandardRemotables() {
    static const RemotableInterface family[] = {
        DescribeRemotable<ClassFactoryProxy>(),
        DescribeRemotable<ConnectionPointContainerProxy>(),
        DescribeRemotable<ConnectionPointProxy>(),
        DescribeRemotable<EnumeratorProxy<IEnumConnections, CONNECTDATA>>(),
        DescribeRemotable<EnumeratorProxy<IEnumConnectionPoints, IConnectionPoint*>>(),
        DescribeRemotable<EnumeratorProxy<IEnumString, LPOLESTR>>(),
        DescribeRemotable<EnumeratorProxy<IEnumUnknown, IUnknown*>>(),
        DescribeRemotable<PersistProxy>(),
        DescribeRemotable<PersistFileProxy>()};
    return family;
}

}  // namespace platform
