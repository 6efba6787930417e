/*
 * Wraps a stored creation function as a class factory that counts its own references and returns
 * result codes where the function throws.
 */
#include "platform/com/class_factory.h"

#include <new>

#include "platform/com/module_lock.h"

namespace platform {

HRESULT ClassFactory::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::Release() {
    // The count is kept in a local because no member may be touched after the delete.
    const ULONG left = refs_.Release();
    if (left == 0)
        delete this;
    return left;
}

HRESULT ClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    if (pUnkOuter != nullptr)
        return CLASS_E_NOAGGREGATION;
    try {
        return create_(riid, ppvObject);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        // Nothing crosses the boundary as an exception; the client gets a result code.
        return E_UNEXPECTED;
    }
}

HRESULT ClassFactory::LockServer(BOOL fLock) {
    // The factory keeps no record of its locks, so releasing it does not undo one.
    if (fLock)
        LockModule();
    else
        UnlockModule();
    return S_OK;
}

ComPtr<IClassFactory> MakeClassFactory(ClassFactory::Creator create) {
    // Adopt takes over the reference the new factory starts with; the ComPtr constructor would add
    // another that nobody releases.
    return ComPtr<IClassFactory>::Adopt(new ClassFactory(std::move(create)));
}

}  // namespace platform
