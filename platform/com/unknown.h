#pragma once
// IUnknown, the root of every interface: identity, interface discovery and reference counting.
//
// Every interface is an abstract class with the standard method order and a static member `iid`
// naming its interface ID, which ComPtr and ComObject use to find it.

#include "platform/com/com_types.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace platform {

inline constexpr IID IID_IUnknown{
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
    static constexpr const IID& iid = IID_IUnknown;

    // *ppvObject := the object's interface riid with a reference added, or null and E_NOINTERFACE.
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    // Both return the new count; it is safe to call them from any thread.
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    // Objects end through Release, never by delete on an interface.
    ~IUnknown() = default;
};

using LPUNKNOWN = IUnknown*;

}  // namespace platform
