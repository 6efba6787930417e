#pragma once
// Comparing two VARIANTs, as the server compares a stored value with a written or polled one.
//
// Numbers, booleans (true is -1) and dates compare by value, integers exactly; texts compare
// character by character (case matters); a text against a number is read as a number (as a
// boolean against a boolean) and, when it is none, is the greater; VT_EMPTY is 0 against a number
// and the empty text against a text.

#include "platform/com/variant.h"

namespace platform {

inline constexpr HRESULT VARCMP_LT = 0;
inline constexpr HRESULT VARCMP_EQ = 1;
inline constexpr HRESULT VARCMP_GT = 2;
// Either side is VT_NULL, or a real is not a number.
inline constexpr HRESULT VARCMP_NULL = 3;

// One of the VARCMP_ results, or DISP_E_BADVARTYPE for a type outside the list of variant.h.
HRESULT VarCmp(const VARIANT& left, const VARIANT& right);

}  // namespace platform
