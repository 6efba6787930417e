#pragma once
// Windows-1251, the 8-bit code page of the files, and UTF-8, the text in memory.

#include <string>
#include <string_view>

namespace platform {

// Every byte maps to one character; 0x98, unassigned in the code page, maps to U+0098 so that any
// file reads and writes back byte for byte.
std::string Cp1251ToUtf8(std::string_view bytes);

// Characters without a byte in the code page, and malformed UTF-8, become "?".
std::string Utf8ToCp1251(std::string_view text);

}  // namespace platform
