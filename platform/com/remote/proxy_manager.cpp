/*
 * Answers interface queries for an object in another process and builds local proxies on demand. A
 * query tries IUnknown first, then the proxies already made, then the table of remotable
 * interfaces, and only then asks the object over the connection. Reference counting and calls are
 * both passed on to the connection.
 */
#include "platform/com/remote/proxy_manager.h"

#include <new>

#include "platform/com/remote/connection.h"
#include "platform/com/remote/interface_table.h"

namespace platform {

ProxyManager::ProxyManager(std::shared_ptr<Connection> connection, uint64_t object)
    : connection_(std::move(connection)), object_(object) {}

ULONG ProxyManager::AddRef() {
    return connection_->AddImportRef(*this);
}

ULONG ProxyManager::Release() {
    return connection_->ReleaseImport(*this);
}

IUnknown* ProxyManager::InterfaceFor(REFIID iid) {
    std::lock_guard lock(mutex_);
    for (const Made& made : proxies_)
        if (made.iid == iid)
            return made.pointer;
    const RemotableInterface* entry = FindRemotable(iid);
    if (entry == nullptr)
        return nullptr;
    try {
        auto [owner, pointer] = entry->make_proxy(*this);
        // The list owns the proxy and drops entries only when the manager is destroyed, so the raw
        // pointer stays valid as long as the manager does.
        proxies_.push_back({iid, std::move(owner), pointer});
        return pointer;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HRESULT ProxyManager::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
        AddRef();
        *ppv = static_cast<IUnknown*>(this);
        return S_OK;
    }
    {
        // AddRef takes the connection's import lock while mutex_ is held, so code holding the
        // import lock must not wait for mutex_.
        std::lock_guard lock(mutex_);
        for (const Made& made : proxies_) {
            if (made.iid == riid) {
                AddRef();
                *ppv = made.pointer;
                return S_OK;
            }
        }
    }
    if (FindRemotable(riid) == nullptr)
        return E_NOINTERFACE;
    const HRESULT hr = connection_->RemoteQueryInterface(object_, riid);
    if (FAILED(hr))
        return hr;
    // mutex_ was free during the remote call, so another thread may have made this proxy by now;
    // InterfaceFor searches again before adding one.
    IUnknown* pointer = InterfaceFor(riid);
    if (pointer == nullptr)
        return E_OUTOFMEMORY;
    AddRef();
    *ppv = pointer;
    return S_OK;
}

HRESULT ProxyManager::Invoke(REFIID iid, uint16_t method, std::string request, std::string& reply) {
    return connection_->Call(object_, iid, method, request, reply);
}

}  // namespace platform
