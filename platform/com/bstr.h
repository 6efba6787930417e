#pragma once
// Strings handed across the boundary: length-prefixed BSTRs (the strings of VARIANTs) and plain
// zero-terminated task allocator strings (item IDs, names, error texts). Both come from the task
// allocator, so its counters and failure switch cover them.

#include <string_view>

#include "platform/com/com_types.h"

namespace platform {

// Points at the first character; the byte length sits in the four bytes before it and a zero
// terminator follows the last character. A null BSTR is the empty string.
using BSTR = char16_t*;

// Null when memory fails (or text is null, for SysAllocString).
BSTR SysAllocString(const OLECHAR* text);
// `length` characters from text, or zeros when text is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
BSTR SysAllocString(std::u16string_view text);
void SysFreeString(BSTR text);
// Length in characters; embedded zeros count.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
// The whole string, embedded zeros included; empty for null.
std::u16string_view BstrView(BSTR text);

// A zero-terminated copy owned by the receiver, who frees it with CoTaskMemFree; null when memory
// fails.
LPWSTR CoTaskStrDup(std::u16string_view text);
LPWSTR CoTaskStrDupUtf8(std::string_view text);

}  // namespace platform
