#pragma once
// The plain data types of the COM-like boundary, under their usual names so that interface
// declarations read as in the interface definitions.

#include <cstdint>

namespace platform {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using LONG = int32_t;
using ULONG = uint32_t;
using INT = int32_t;
using UINT = uint32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using CHAR = int8_t;
using FLOAT = float;
using DOUBLE = double;
using BOOL = int32_t;  // non-zero is true
using LCID = uint32_t;

// Strings at the boundary are UTF-16.
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPWSTR = char16_t*;
using LPCWSTR = const char16_t*;
using LPOLESTR = char16_t*;
using LPCOLESTR = const char16_t*;

}  // namespace platform
