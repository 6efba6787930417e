#pragma once
// The standard enumerator interfaces: strings and objects.

#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IEnumUnknown{
    0x00000100, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumString{
    0x00000101, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IEnumUnknown : IUnknown {
    static constexpr const IID& iid = IID_IEnumUnknown;

    virtual HRESULT Next(ULONG celt, IUnknown** rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumUnknown** ppenum) = 0;

  protected:
    ~IEnumUnknown() = default;
};

// Each string handed out by Next belongs to the caller, who frees it with CoTaskMemFree.
struct IEnumString : IUnknown {
    static constexpr const IID& iid = IID_IEnumString;

    virtual HRESULT Next(ULONG celt, LPOLESTR* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumString** ppenum) = 0;

  protected:
    ~IEnumString() = default;
};

using LPENUMSTRING = IEnumString*;
using LPENUMUNKNOWN = IEnumUnknown*;

}  // namespace platform
