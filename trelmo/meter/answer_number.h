#pragma once
// Numbers in meter answers.

#include <string_view>

namespace trelmo {

// A decimal number with an optional sign and decimal part ("-12.5"), whatever the locale; any
// other text, blanks included, gives 0.
double Answer_Number(std::string_view text);

}  // namespace trelmo
