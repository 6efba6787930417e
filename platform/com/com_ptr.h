#pragma once
// A counted reference to an interface: adds a reference when it takes a pointer, releases it when
// it lets go.

#include <utility>

#include "platform/com/unknown.h"

namespace platform {

template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Adds a reference; use Adopt for a pointer whose reference is handed over.
    ComPtr(T* p) : p_(p) { AddRefIfSet(); }
    ComPtr(const ComPtr& other) : p_(other.p_) { AddRefIfSet(); }
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    ComPtr(const ComPtr<U>& other) : p_(other.Get()) {
        AddRefIfSet();
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* p) {
        ComPtr result;
        result.p_ = p;
        return result;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void Reset() {
        if (T* p = std::exchange(p_, nullptr))
            p->Release();
    }
    // Gives up the reference without releasing it.
    T* Detach() { return std::exchange(p_, nullptr); }

    // For an out parameter that receives a new reference: releases the current one first.
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &p_;
    }
    void** ReleaseAndGetVoidAddressOf() { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    // Hands a new reference to an out parameter; the out parameter may be null.
    HRESULT CopyTo(T** out) const {
        if (out == nullptr)
            return E_POINTER;
        AddRefIfSet();
        *out = p_;
        return S_OK;
    }

    // The same object's interface U, or null when it has none (or this is null).
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> result;
        if (p_ != nullptr)
            p_->QueryInterface(U::iid, result.ReleaseAndGetVoidAddressOf());
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

  private:
    void AddRefIfSet() const {
        if (p_ != nullptr)
            p_->AddRef();
    }

    T* p_ = nullptr;
};

}  // namespace platform
