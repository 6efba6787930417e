#pragma once
// Fields of ";"-separated texts: profile lines and the caption setting.

#include <string>
#include <string_view>

namespace hourview {

// The n-th field (1-based): leading blanks are skipped before every field, and the field runs to
// the next ";" or the end. A text that runs out of ";" before the n-th field gives "0".
std::string ProfileField(std::string_view text, int n);

// A field read as a number with a point as decimal separator; -1 when it is no number, so that the
// table shows it as "-".
double ProfileNumber(std::string_view field);

// The n-th field of a profile line as a number; -1 also when the line has no such field, so that a
// line cut short or written with another separator never reads as zero consumption.
double ProfileValue(std::string_view line, int n);

}  // namespace hourview
