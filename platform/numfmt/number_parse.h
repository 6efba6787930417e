#pragma once
// Reading number texts back, with a point as decimal separator, whatever the locale.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// A decimal integer with an optional sign, blanks and tabs around it allowed; empty for anything
// else, including values outside 32 bits.
std::optional<int32_t> ParseInteger(std::string_view text);

// Any text of FormatGeneral, FormatFixed or FormatScientific, and common decimal and scientific
// notation ("12", "-0.5", "+3.", ".25", "1e5", "1.5E+0002"), blanks and tabs around it allowed;
// "NAN" and "INF" in any case, with a sign for INF. Magnitudes below the smallest double read as
// zero, and the fifteen-digit text of the largest double as that double. Empty for anything else:
// a comma separator, hexadecimal, magnitudes beyond the largest double.
std::optional<double> ParseNumber(std::string_view text);

}  // namespace platform
