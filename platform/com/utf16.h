#pragma once
// UTF-8, the text in memory, and UTF-16, the text at the COM-like boundary.

#include <string>
#include <string_view>

namespace platform {

// Malformed UTF-8 (bad or overlong sequences, surrogates, values past U+10FFFF) becomes U+FFFD
// one character per bad byte.
std::u16string Utf8ToUtf16(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// A null string reads as empty.
std::u16string_view WideView(const char16_t* text);

}  // namespace platform
