#pragma once
// Plain-ASCII text helpers for keys, words and numbers in files and on the wire: blanks trimmed, letters
// compared without case. Bytes above 0x7F are left as they are (Windows-1251 or UTF-8 text).

#include <string_view>

namespace platform {

// Without the leading and trailing spaces and tabs.
std::string_view TrimBlanks(std::string_view text);

// Equal but for the case of the ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// `text` begins with `prefix`, but for the case of the ASCII letters.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigit(char c);

}  // namespace platform
