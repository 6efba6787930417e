#pragma once
// UTF-8, the text in memory: one character at a time, for the conversions to the code page,
// UTF-16 and the web's marked files.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Appends `c` (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// The character at text[pos], with pos moved past it. A malformed sequence (overlong, a surrogate,
// beyond U+10FFFF, cut short) gives nothing and moves one byte, so decoding always makes progress.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos);

}  // namespace platform
