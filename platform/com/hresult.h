#pragma once
// Result codes of the COM-like boundary: the standard ones and those of OPC Data Access.

#include <cstdint>

namespace platform {

// Negative codes are failures; 0 and positive codes succeed, S_FALSE and OPC_S_* with a remark.
using HRESULT = int32_t;

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// Codes are written as the unsigned numbers they are known by.
constexpr HRESULT MakeHresult(uint32_t code) {
    return static_cast<HRESULT>(code);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
inline constexpr HRESULT E_HANDLE = MakeHresult(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
inline constexpr HRESULT CO_E_OBJISREG = MakeHresult(0x800401FB);
inline constexpr HRESULT CO_E_OBJNOTREG = MakeHresult(0x800401FC);

inline constexpr HRESULT CONNECT_E_NOCONNECTION = MakeHresult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = MakeHresult(0x80040202);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = MakeHresult(0x80040203);

inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000A);

// A Win32 error number, not a failure code; the server's enumerators answer it for a request of
// no elements, and clients of the server know it in that role.
inline constexpr HRESULT RPC_X_ENUM_VALUE_OUT_OF_RANGE = 1781;

inline constexpr HRESULT OPC_E_INVALIDHANDLE = MakeHresult(0xC0040001);
inline constexpr HRESULT OPC_E_BADTYPE = MakeHresult(0xC0040004);
inline constexpr HRESULT OPC_E_PUBLIC = MakeHresult(0xC0040005);
inline constexpr HRESULT OPC_E_BADRIGHTS = MakeHresult(0xC0040006);
inline constexpr HRESULT OPC_E_UNKNOWNITEMID = MakeHresult(0xC0040007);
inline constexpr HRESULT OPC_E_INVALIDITEMID = MakeHresult(0xC0040008);
inline constexpr HRESULT OPC_E_INVALIDFILTER = MakeHresult(0xC0040009);
inline constexpr HRESULT OPC_E_UNKNOWNPATH = MakeHresult(0xC004000A);
inline constexpr HRESULT OPC_E_RANGE = MakeHresult(0xC004000B);
inline constexpr HRESULT OPC_E_DUPLICATENAME = MakeHresult(0xC004000C);
inline constexpr HRESULT OPC_S_UNSUPPORTEDRATE = MakeHresult(0x0004000D);
inline constexpr HRESULT OPC_S_CLAMP = MakeHresult(0x0004000E);
inline constexpr HRESULT OPC_S_INUSE = MakeHresult(0x0004000F);
inline constexpr HRESULT OPC_E_INVALIDCONFIGFILE = MakeHresult(0xC0040010);
inline constexpr HRESULT OPC_E_NOTFOUND = MakeHresult(0xC0040011);
inline constexpr HRESULT OPC_E_INVALID_PID = MakeHresult(0xC0040203);

}  // namespace platform
