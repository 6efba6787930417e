#pragma once
// No exception may cross the COM-like boundary: a method body runs inside GuardedCall, which answers
// E_OUTOFMEMORY when memory ran out and E_UNEXPECTED for anything else thrown.

#include <new>

#include "platform/com/hresult.h"

namespace platform {

template <class Body>
HRESULT GuardedCall(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace platform
