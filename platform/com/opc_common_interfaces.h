#pragma once
// The OPC Common interfaces: locale, error texts and client name (IOPCCommon), and the shutdown
// request a server sends to its clients (IOPCShutdown, a client's sink).

#include "platform/com/unknown.h"

namespace platform {

inline constexpr IID IID_IOPCShutdown{
    0xF31DFDE1, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr IID IID_IOPCCommon{
    0xF31DFDE2, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};

struct IOPCShutdown : IUnknown {
    static constexpr const IID& iid = IID_IOPCShutdown;

    virtual HRESULT ShutdownRequest(LPCWSTR szReason) = 0;

  protected:
    ~IOPCShutdown() = default;
};

struct IOPCCommon : IUnknown {
    static constexpr const IID& iid = IID_IOPCCommon;

    virtual HRESULT SetLocaleID(LCID dwLcid) = 0;
    virtual HRESULT GetLocaleID(LCID* pdwLcid) = 0;
    virtual HRESULT QueryAvailableLocaleIDs(DWORD* pdwCount, LCID** pdwLcid) = 0;
    virtual HRESULT GetErrorString(HRESULT dwError, LPWSTR* ppString) = 0;
    virtual HRESULT SetClientName(LPCWSTR szName) = 0;

  protected:
    ~IOPCCommon() = default;
};

}  // namespace platform
