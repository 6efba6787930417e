/*
 * Brings bytes in one of several encodings to a single form in two steps. A recognised mark is cut
 * off and the rest converted to Windows-1251, with UTF-16 passing through UTF-8 on the way;
 * unmarked bytes go on untouched. Only then are line ends rewritten, since that scan compares
 * single bytes and would misread UTF-16.
 */
#include "trelmo/web/text_body.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/codepage/cp1251.h"
#include "platform/codepage/utf8.h"

namespace trelmo {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// UTF-16 without its mark; an unpaired surrogate or an odd last byte becomes U+FFFD.
std::string Utf16_To_Utf8(std::string_view bytes, bool big_endian) {
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<uint8_t>(bytes[i]);
        const auto b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string text;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        // The i + 3 bound keeps both bytes of the second unit inside the input. If that unit is no
        // low surrogate, only the first is replaced and the second is judged afresh on the next
        // pass.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                platform::AppendUtf8(text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        platform::AppendUtf8(text, u >= 0xD800 && u < 0xE000 ? char32_t{0xFFFD} : char32_t{u});
    }
    if (i < bytes.size())
        platform::AppendUtf8(text, 0xFFFD);
    return text;
}

// Text with a byte-order mark, in Windows-1251; empty when there is no mark.
std::optional<std::string> Marked_Text(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return platform::Utf8ToCp1251(bytes.substr(kUtf8Mark.size()));
    if (bytes.starts_with(kUtf16LeMark))
        return platform::Utf8ToCp1251(Utf16_To_Utf8(bytes.substr(kUtf16LeMark.size()), false));
    if (bytes.starts_with(kUtf16BeMark))
        return platform::Utf8ToCp1251(Utf16_To_Utf8(bytes.substr(kUtf16BeMark.size()), true));
    return std::nullopt;
}

std::string With_Crlf_Lines(std::string_view text) {
    std::string body;
    body.reserve(text.size() + text.size() / 32 + 2);
    const auto line_end = [](char c) { return c == '\r' || c == '\n'; };
    auto at = text.begin();
    while (at != text.end()) {
        const auto end = std::find_if(at, text.end(), line_end);
        body.append(at, end);
        body += "\r\n";
        // Text that ends in a line end leaves the loop by its condition instead, so no blank line
        // is added; empty text stays empty.
        if (end == text.end())
            break;
        // CR LF is skipped as one end, but LF CR counts as two: "a\n\rb" becomes "a\r\n\r\nb\r\n".
        at = end + (*end == '\r' && end + 1 != text.end() && end[1] == '\n' ? 2 : 1);
    }
    return body;
}

}  // namespace

std::string Text_Body(std::string_view bytes) {
    const std::optional<std::string> marked = Marked_Text(bytes);
    return With_Crlf_Lines(marked ? std::string_view(*marked) : bytes);
}

}  // namespace trelmo
