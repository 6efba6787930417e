#pragma once
// The client side of one remote object: a proxy manager (its identity, proxy_manager.h) and, for
// each interface asked of it, an interface proxy whose methods send the calls through the
// method lists of Remoting<I>.

#include <cstddef>
#include <tuple>

#include "platform/com/remote/method_table.h"

namespace platform {

class ProxyManager;

// Lets the transport recognise its own proxies among interface pointers.
class InterfaceProxyBase {
  public:
    virtual ~InterfaceProxyBase() = default;
    virtual ProxyManager& Manager() = 0;
};

// Remoting<I>::Methods lists I's methods in slot order (QueryInterface, AddRef and Release
// excluded) as Method<...> specs; it is defined beside the proxy of I.
template <class I>
struct Remoting;

// Serves one call of interface I on the object; `object` is its pointer for I.
template <class I, std::size_t... N>
void ServeMethod(I* object, uint16_t method, Reader& in, Writer& out, Marshaller& m,
                 std::index_sequence<N...>) {
    using Methods = typename Remoting<I>::Methods;
    const bool served =
        ((method == N ? (std::tuple_element_t<N, Methods>::Serve(object, in, out, m), true) : false) || ...);
    if (!served) {
        out.Put(RPC_E_INVALID_DATA);
        out.Put<uint8_t>(0);
    }
}

template <class I>
void ServeInterface(IUnknown* object, uint16_t method, Reader& in, Writer& out, Marshaller& m) {
    using Methods = typename Remoting<I>::Methods;
    ServeMethod(static_cast<I*>(object), method, in, out, m,
                std::make_index_sequence<std::tuple_size_v<Methods>>{});
}

// Forwards IUnknown to the manager and each method to the remote object.
template <class I>
class InterfaceProxy : public I, public InterfaceProxyBase, public CallSite {
  public:
    using Interface = I;

    explicit InterfaceProxy(ProxyManager& manager);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    ProxyManager& Manager() override { return manager_; }

    Marshaller& marshaller() override;
    HRESULT Invoke(uint16_t method, std::string request, std::string& reply) override;

  protected:
    template <std::size_t N, class... A>
    HRESULT Forward(A... a) {
        return std::tuple_element_t<N, typename Remoting<I>::Methods>::Call(*this, static_cast<uint16_t>(N),
                                                                            a...);
    }

  private:
    ProxyManager& manager_;
};

}  // namespace platform
