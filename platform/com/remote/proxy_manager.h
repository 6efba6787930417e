#pragma once
// The identity of a remote object in this process: what QueryInterface for IUnknown gives, the
// owner of the object's interface proxies, and the holder of the references this process has on
// the object. Its count lives under the connection's import lock (connection.h); when it drops to
// zero the references go back to the object's process in one message.

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/com/remote/interface_proxy.h"

namespace platform {

class Connection;

class ProxyManager final : public IUnknown, public InterfaceProxyBase {
  public:
    ProxyManager(std::shared_ptr<Connection> connection, uint64_t object);
    ProxyManager(const ProxyManager&) = delete;
    ProxyManager& operator=(const ProxyManager&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    ProxyManager& Manager() override { return *this; }

    Connection& connection() { return *connection_; }
    uint64_t object() const { return object_; }

    // The proxy of an interface the object is known to answer; no reference added. Null when the
    // interface cannot be carried or memory fails.
    IUnknown* InterfaceFor(REFIID iid);

    HRESULT Invoke(REFIID iid, uint16_t method, std::string request, std::string& reply);

    // Guarded by the connection's import lock.
    ULONG refs = 1;
    uint32_t remote_refs = 1;  // references the object's process counted for us

  private:
    struct Made {
        IID iid;
        std::unique_ptr<InterfaceProxyBase> owner;
        IUnknown* pointer;
    };

    std::shared_ptr<Connection> connection_;
    const uint64_t object_;
    std::mutex mutex_;
    std::vector<Made> proxies_;
};

template <class I>
InterfaceProxy<I>::InterfaceProxy(ProxyManager& manager) : manager_(manager) {}

template <class I>
HRESULT InterfaceProxy<I>::QueryInterface(REFIID riid, void** ppv) {
    return manager_.QueryInterface(riid, ppv);
}

template <class I>
ULONG InterfaceProxy<I>::AddRef() {
    return manager_.AddRef();
}

template <class I>
ULONG InterfaceProxy<I>::Release() {
    return manager_.Release();
}

Marshaller& ConnectionMarshaller(Connection& connection);

template <class I>
Marshaller& InterfaceProxy<I>::marshaller() {
    return ConnectionMarshaller(manager_.connection());
}

template <class I>
HRESULT InterfaceProxy<I>::Invoke(uint16_t method, std::string request, std::string& reply) {
    return manager_.Invoke(I::iid, method, std::move(request), reply);
}

}  // namespace platform
