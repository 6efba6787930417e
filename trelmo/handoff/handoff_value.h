#pragma once
// The value line of a hand-off entry: "NULL" for a value the loader must not take, otherwise the
// value with two decimals and a point.

#include <cstdint>
#include <string>

namespace trelmo {

// Stands for "no value" in the text step of the rendering; a value that is exactly this is "NULL" too.
inline constexpr double kNoValueMark = 12345678;

// The value as the loader has always received it: the general form of `value` (or "???" when
// `quality` is above 0) with commas as points, cleared of everything but digits, ".", ",", "?" and
// "-", read back as a number; "NULL" when that fails or gives kNoValueMark, else fixed-point with two
// decimals and at most 13 significant digits. Exponent forms of tiny magnitudes lose their "E" and
// fail, so they become "NULL"; magnitudes of 1E15 and beyond are written out in full first, so they
// keep their size.
std::string Handoff_Value(double value, int32_t quality);

}  // namespace trelmo
