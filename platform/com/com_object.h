#pragma once
// ComObject implements IUnknown for a class and the list of interfaces it derives from:
//
//   class Enumerator : public ComObject<IEnumString> { ... };
//   ComPtr<Enumerator> e = MakeComObject<Enumerator>(...);
//
// QueryInterface answers IUnknown and each listed interface by its `iid`; a class that answers
// more (a base interface such as IPersist of IPersistFile) overrides FindInterface. Counts are
// thread-safe; the object deletes itself on its last Release and holds a module lock while it
// lives.

#include <new>
#include <utility>

#include "platform/com/com_ptr.h"
#include "platform/com/module_lock.h"
#include "platform/com/ref_count.h"
#include "platform/com/unknown.h"

namespace platform {

template <class First, class... Rest>
class ComObject : public First, public Rest... {
  public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr)
            return E_POINTER;
        *ppvObject = FindInterface(riid);
        if (*ppvObject == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.Add(); }
    ULONG Release() override {
        const ULONG left = refs_.Release();
        if (left == 0)
            delete this;
        return left;
    }

    // A reference for a registry that lists the object without holding it: false once the last
    // reference is gone (the object is then being destroyed and must not be used).
    bool TryAddRef() { return refs_.AddIfAlive(); }

    // The object's identity: the pointer QueryInterface gives for IUnknown. No reference is added.
    IUnknown* GetUnknown() { return static_cast<First*>(this); }

  protected:
    ComObject() { LockModule(); }
    virtual ~ComObject() { UnlockModule(); }

    // The interface pointer for riid, or null; no reference is added.
    virtual void* FindInterface(REFIID riid) {
        if (riid == IID_IUnknown)
            return GetUnknown();
        void* found = nullptr;
        static_cast<void>((Match<First>(riid, found) || ... || Match<Rest>(riid, found)));
        return found;
    }

  private:
    template <class I>
    bool Match(REFIID riid, void*& found) {
        if (riid != I::iid)
            return false;
        found = static_cast<I*>(this);
        return true;
    }

    RefCount refs_;
};

// A new object holding its creator's one reference.
template <class T, class... Args>
ComPtr<T> MakeComObject(Args&&... args) {
    return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// Creates an object and hands out its interface riid, as a class factory does: E_OUTOFMEMORY when
// it cannot be made, E_NOINTERFACE (and the object gone) when it lacks riid.
template <class T, class... Args>
HRESULT CreateComObject(REFIID riid, void** ppvObject, Args&&... args) {
    if (ppvObject == nullptr)
        return E_POINTER;
    *ppvObject = nullptr;
    T* object = nullptr;
    try {
        object = new T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = object->QueryInterface(riid, ppvObject);
    object->Release();
    return hr;
}

}  // namespace platform
