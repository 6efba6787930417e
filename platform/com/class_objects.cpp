/*
 * Keeps one process-wide table of class objects, guarded by a single mutex. Registration adds an
 * entry and returns a cookie that later revokes it; creation looks up the factory by class ID and
 * asks it for an object. Lookups copy what they need under the lock and call the object or the
 * activator only after letting it go, so those calls may use the table themselves.
 */
#include "platform/com/class_objects.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"

namespace platform {
namespace {

struct Entry {
    CLSID clsid;
    ComPtr<IUnknown> object;
    DWORD context;
    // Numbered from 1, since a failed registration reports 0.
    DWORD cookie;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
    DWORD last_cookie = 0;
    LocalServerActivator activator;
};

// A local static is built on first use, so registration works even during static initialisation,
// and the language makes that first use thread-safe.
Table& TheTable() {
    static Table table;
    return table;
}

constexpr DWORD kServedHere = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                              DWORD* lpdwRegister) {
    if (lpdwRegister == nullptr)
        return E_INVALIDARG;
    *lpdwRegister = 0;
    if (pUnk == nullptr || (dwClsContext & kServedHere) == 0 ||
        (flags != REGCLS_MULTIPLEUSE && flags != REGCLS_MULTI_SEPARATE))
        return E_INVALIDARG;
    Table& table = TheTable();
    // Held over both the search and the insertion, so two threads cannot register the same class.
    std::lock_guard lock(table.mutex);
    if (std::any_of(table.entries.begin(), table.entries.end(),
                    [&](const Entry& e) { return e.clsid == rclsid; }))
        return CO_E_OBJISREG;
    try {
        // The counter moves only after the insertion succeeds: with last_cookie at 4, the entry
        // stores 5 and the counter then becomes 5.
        table.entries.push_back({rclsid, ComPtr<IUnknown>(pUnk), dwClsContext, table.last_cookie + 1});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    *lpdwRegister = ++table.last_cookie;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
    // Being declared before the lock guard, it is destroyed after it. The last Release may run
    // code that comes back to this table, which would deadlock on the mutex.
    ComPtr<IUnknown> object;  // released after the lock
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const auto it = std::find_if(table.entries.begin(), table.entries.end(),
                                 [dwRegister](const Entry& e) { return e.cookie == dwRegister; });
    if (it == table.entries.end())
        return CO_E_OBJNOTREG;
    object = std::move(it->object);
    table.entries.erase(it);
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // A counted copy keeps the object alive for the query below even if another thread revokes it
    // meanwhile.
    ComPtr<IUnknown> object;
    LocalServerActivator activator;
    {
        Table& table = TheTable();
        std::lock_guard lock(table.mutex);
        if ((dwClsContext & kServedHere) != 0) {
            const auto it = std::find_if(table.entries.begin(), table.entries.end(),
                                         [&](const Entry& e) { return e.clsid == rclsid; });
            if (it != table.entries.end())
                object = it->object;
        }
        // A registered class wins over the activator, and a caller that names only
        // CLSCTX_INPROC_SERVER never reaches it.
        if (!object && (dwClsContext & CLSCTX_LOCAL_SERVER) != 0)
            activator = table.activator;
    }
    if (object)
        return object->QueryInterface(riid, ppv);
    if (activator)
        return activator(rclsid, riid, ppv);
    return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    const HRESULT hr =
        CoGetClassObject(rclsid, dwClsContext, IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf());
    if (FAILED(hr))
        return hr;
    // The factory reference is dropped on return; the new object has its own count.
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void SetLocalServerActivator(LocalServerActivator activator) {
    // A CoGetClassObject call that has already left the lock finishes with the activator it
    // copied.
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.activator = std::move(activator);
}

}  // namespace platform
