#pragma once
// The interfaces whose pointers can cross a connection: for each, how to make its proxy and how
// to serve a call on it.

#include <memory>
#include <span>
#include <utility>

#include "platform/com/remote/proxy_manager.h"

namespace platform {

struct RemotableInterface {
    IID iid;
    std::pair<std::unique_ptr<InterfaceProxyBase>, IUnknown*> (*make_proxy)(ProxyManager& manager);
    void (*serve)(IUnknown* object, uint16_t method, Reader& in, Writer& out, Marshaller& m);
};

template <class Proxy>
RemotableInterface DescribeRemotable() {
    using I = typename Proxy::Interface;
    return {I::iid,
            [](ProxyManager& manager) -> std::pair<std::unique_ptr<InterfaceProxyBase>, IUnknown*> {
                auto proxy = std::make_unique<Proxy>(manager);
                IUnknown* pointer = static_cast<I*>(proxy.get());
                return {std::move(proxy), pointer};
            },
            &ServeInterface<I>};
}

// Null for an interface that cannot be carried.
const RemotableInterface* FindRemotable(REFIID iid);

// The families, each beside its proxies.
std::span<const RemotableInterface> OpcServerRemotables();
std::span<const RemotableInterface> OpcGroupRemotables();
std::span<const RemotableInterface> SinkRemotables();
std::span<const RemotableInterface> StandardRemotables();

}  // namespace platform
