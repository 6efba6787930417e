#pragma once
// Character counts of UTF-8 texts, where the Windows program counted the bytes of its 8-bit texts.

#include <string>
#include <string_view>

namespace hourview {

inline bool IsUtf8Continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t Utf8Length(std::string_view text);

// The first `count` characters.
std::string Utf8Prefix(std::string_view text, std::size_t count);

}  // namespace hourview
