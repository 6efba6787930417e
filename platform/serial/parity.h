#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };

// "N", "O", "E", "M" or "S", in either case, as the meter record stores it; empty otherwise.
std::optional<Parity> ParityFromLetter(std::string_view letter);

}  // namespace platform
