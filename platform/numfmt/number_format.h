#pragma once
// Number texts with a point as decimal separator, whatever the locale.

#include <string>

namespace platform {

// The shortest text of up to 15 significant digits without trailing zeros, as the Windows
// program showed numbers: 0.1 -> "0.1", 150 -> "150", -2.5 -> "-2.5". Scientific form with "E" and
// a bare exponent when the decimal exponent is above 15 or the value is below 0.0001:
// 1e20 -> "1E20", 1.5e-7 -> "1.5E-7", 0.00001 -> "1E-5", 0.0001 -> "0.0001".
// Not-a-number and infinities read "NAN", "INF" and "-INF"; zero of either sign reads "0".
std::string FormatGeneral(double value);

// Fixed-point text with the given number of decimals (0..30), rounded half away from zero on the
// fifteen-digit decimal form as the Windows program did: FormatFixed(2.345, 2) -> "2.35",
// FormatFixed(0.125, 2) -> "0.13". Digits past the fifteenth significant one read 0; a result that
// rounds to zero has no minus sign.
std::string FormatFixed(double value, int decimals);

// The value-file form: a blank or "-", one digit, the point, 14 digits, "E", the exponent's sign
// and four exponent digits: 150 -> " 1.50000000000000E+0002", -0.5 -> "-5.00000000000000E-0001".
// Not-a-number and infinities read " NAN", " INF" and "-INF".
std::string FormatScientific(double value);

}  // namespace platform
