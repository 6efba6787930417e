#pragma once
// Changing the type of a VARIANT, with the usual rules of the platform:
//
// - numbers convert among themselves; a real going to an integer rounds half to even
//   (2.5 -> 2, 3.5 -> 4); a value outside the target's range, or not a number, is DISP_E_OVERFLOW;
// - VT_BOOL is VARIANT_TRUE (-1) or VARIANT_FALSE (0); as a number true is -1 (all bits set in an
//   unsigned target); any non-zero number is true;
// - VT_DATE is its OLE date number; a number outside the years 100..9999 is DISP_E_OVERFLOW;
// - to VT_BSTR: integers in decimal, reals in their shortest form with a point ("2.5", "1E20";
//   VT_R4 to 7 significant digits), booleans "-1"/"0" ("True"/"False" with VARIANT_ALPHABOOL),
//   dates as "dd.MM.yyyy hh:mm:ss" (the time left out at midnight);
// - from VT_BSTR: numbers with a point, booleans "True"/"False" in any case or as a number, dates in
//   the form above or a time of day alone; any other text is DISP_E_TYPEMISMATCH;
// - VT_EMPTY reads as 0, false, the empty text and date 0; VT_NULL converts only to itself
//   (DISP_E_TYPEMISMATCH), and nothing but VT_EMPTY and VT_NULL themselves becomes either.

#include "platform/com/variant.h"

namespace platform {

inline constexpr USHORT VARIANT_ALPHABOOL = 0x02;

// dest may be src. On failure dest is unchanged; DISP_E_BADVARTYPE for a type outside the list of
// variant.h, E_OUTOFMEMORY when a text cannot be allocated.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt);

}  // namespace platform
