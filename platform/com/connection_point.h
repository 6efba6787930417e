#pragma once
// A connection point kept inside the object that offers it (the container): it shares the
// container's reference count, so it lives exactly as long as the container does.
//
// Advise keeps a sink that answers for the point's interface (CONNECT_E_CANNOTCONNECT otherwise)
// and refuses one past the limit with CONNECT_E_ADVISELIMIT; a single-sink point has limit 1.
// The connect event runs after a sink is added and after one is removed, one event at a time and
// in the order of the changes. It may call into the container (which takes its own locks) but
// must not advise or unadvise on this point. Sinks still advised when the container goes are
// released without an event.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/connection_point_interfaces.h"

namespace platform {

class ConnectionPoint final : public IConnectionPoint {
  public:
    // sink is the sink's connection interface; connected is false on unadvise.
    using ConnectEvent = std::function<void(IUnknown* sink, bool connected)>;
    static constexpr size_t kUnlimited = SIZE_MAX;

    ConnectionPoint(IUnknown& container, REFIID connection_iid, size_t max_sinks,
                    ConnectEvent on_connect = {});
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() = default;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override { return container_.AddRef(); }
    ULONG Release() override { return container_.Release(); }

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    // One advised sink, with the cookie Advise gave for it.
    struct Connection {
        ComPtr<IUnknown> sink;  // the sink's connection interface
        DWORD cookie;
    };

  private:
    IUnknown& container_;
    const IID connection_iid_;
    const size_t max_sinks_;
    const ConnectEvent on_connect_;
    std::mutex change_mutex_;  // one advise or unadvise, with its event, at a time
    std::mutex list_mutex_;
    std::vector<Connection> connections_;  // guarded by list_mutex_
    DWORD last_cookie_ = 0;                // guarded by list_mutex_
};

}  // namespace platform
