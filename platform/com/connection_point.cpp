/*
 * Keeps the list of advised sinks for one interface and reports each change to an optional
 * callback. Two mutexes split the work: change_mutex_ covers a whole advise or unadvise with its
 * event, while list_mutex_ covers only the moments when the list is touched. They are taken in
 * that order. Enumeration needs only the second and works on a copy of the list.
 */
#include "platform/com/connection_point.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "platform/com/list_enumerator.h"

namespace platform {
namespace {

// Tells the enumerator how to hand out a connection: CopyOut gives the client a reference of its
// own, and ReleaseOut takes back one that was copied out.
struct ConnectionTraits {
    using Out = CONNECTDATA;
    static bool CopyOut(const ConnectionPoint::Connection& connection, CONNECTDATA& out) {
        connection.sink.CopyTo(&out.pUnk);
        out.dwCookie = connection.cookie;
        return true;
    }
    static void ReleaseOut(CONNECTDATA& out) {
        if (out.pUnk != nullptr)
            out.pUnk->Release();
        // Cleared so that a second call on the same element releases nothing.
        out.pUnk = nullptr;
    }
};

using ConnectionEnumerator = ListEnumerator<IEnumConnections, ConnectionPoint::Connection, ConnectionTraits>;

}  // namespace

ConnectionPoint::ConnectionPoint(IUnknown& container, REFIID connection_iid, size_t max_sinks,
                                 ConnectEvent on_connect)
    : container_(container),
      connection_iid_(connection_iid),
      max_sinks_(max_sinks),
      on_connect_(std::move(on_connect)) {}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr)
        return E_POINTER;
    *pIID = connection_iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr)
        return E_POINTER;
    // The container's QueryInterface adds the reference the caller receives.
    return container_.QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(ppCPC));
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pdwCookie == nullptr)
        return E_POINTER;
    *pdwCookie = 0;
    if (pUnkSink == nullptr)
        return E_POINTER;
    ComPtr<IUnknown> sink;
    // Asked before either mutex is taken, so the sink's own code runs without them. The pointer
    // kept is the connection interface itself, merely typed as IUnknown.
    if (FAILED(pUnkSink->QueryInterface(connection_iid_, sink.ReleaseAndGetVoidAddressOf())))
        return CONNECT_E_CANNOTCONNECT;
    // Held until the event returns; otherwise a quick unadvise on another thread could report the
    // removal before the connection.
    std::lock_guard change(change_mutex_);
    {
        std::lock_guard lock(list_mutex_);
        // With a limit of 1, the second sink finds size 1 >= 1 and is refused.
        if (connections_.size() >= max_sinks_)
            return CONNECT_E_ADVISELIMIT;
        try {
            // Cookies start at 1, so the 0 written above never stands for the first connection. A
            // failed insertion may use up a number, which only leaves a gap.
            connections_.push_back({sink, ++last_cookie_});
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        *pdwCookie = last_cookie_;
    }
    // Runs after list_mutex_ is released, so the callback may enumerate the connections and will
    // find the new one.
    if (on_connect_)
        on_connect_(sink.Get(), true);
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
    std::lock_guard change(change_mutex_);
    ComPtr<IUnknown> sink;
    {
        std::lock_guard lock(list_mutex_);
        const auto it = std::find_if(connections_.begin(), connections_.end(),
                                     [dwCookie](const Connection& c) { return c.cookie == dwCookie; });
        if (it == connections_.end())
            return CONNECT_E_NOCONNECTION;
        // Moved out before the erase so that the sink stays alive for the event below, when the
        // list no longer holds it.
        sink = std::move(it->sink);
        connections_.erase(it);
    }
    if (on_connect_)
        on_connect_(sink.Get(), false);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum == nullptr)
        return E_POINTER;
    *ppEnum = nullptr;
    try {
        // Copying the list adds a reference to each sink, so the enumerator can still hand out a
        // sink that is unadvised later, and sinks added later do not appear in it.
        std::shared_ptr<const ConnectionEnumerator::List> snapshot;
        {
            std::lock_guard lock(list_mutex_);
            snapshot = std::make_shared<const ConnectionEnumerator::List>(connections_);
        }
        return CreateComObject<ConnectionEnumerator>(IID_IEnumConnections, reinterpret_cast<void**>(ppEnum),
                                                     std::move(snapshot));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace platform
