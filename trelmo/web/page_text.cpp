/*
 * Gathers a page as Windows-1251 bytes from UTF-8 pieces. Markup only converts, while Text also
 * escapes the four special characters, so the choice between them decides whether a piece can act
 * as markup. Pure ASCII pieces skip the conversion, since both encodings give them the same bytes.
 */
#include "trelmo/web/page_text.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/codepage/cp1251.h"

namespace trelmo {
namespace {

bool Is_Ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Row markup and numbers are plain ASCII: they skip the conversion.
void Append_Cp1251(std::string& out, std::string_view utf8) {
    if (Is_Ascii(utf8))
        out += utf8;
    else
        out += platform::Utf8ToCp1251(utf8);
}

bool Special(char c) {
    return c == '&' || c == '<' || c == '>' || c == '"';
}

// Copies each run up to the next special character in one append, then its entity: "a&b" goes out
// as "a", the entity, "b".
void Append_Escaped(std::string& out, std::string_view bytes) {
    auto at = bytes.begin();
    for (;;) {
        const auto special = std::find_if(at, bytes.end(), Special);
        out.append(at, special);
        if (special == bytes.end())
            return;
        switch (*special) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Special picks out four characters and three are handled above, so this is the double
            // quote.
            default:
                out += "&quot;";
        }
        at = special + 1;
    }
}

bool Needs_Escape(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == '&' || c == '<' || c == '>' || c == '"'; });
}

}  // namespace

std::string Escaped_Cp1251(std::string_view utf8) {
    std::string bytes;
    Append_Cp1251(bytes, utf8);
    if (!Needs_Escape(bytes))
        return bytes;
    std::string escaped;
    Append_Escaped(escaped, bytes);
    return escaped;
}

PageText& PageText::Markup(std::string_view utf8) {
    Append_Cp1251(bytes_, utf8);
    return *this;
}

PageText& PageText::Text(std::string_view utf8) {
    if (Is_Ascii(utf8))
        Append_Escaped(bytes_, utf8);
    else
        bytes_ += Escaped_Cp1251(utf8);
    return *this;
}

PageText& PageText::Number(int64_t value) {
    // The longest value, the lowest int64_t, takes 20 characters with its sign, so to_chars cannot
    // run out of room. It writes no closing zero, hence the append up to `end`.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    bytes_.append(digits, end);
    return *this;
}

void PageText::Line(std::string_view utf8) {
    Markup(utf8);
    End_Line();
}

std::string PageText::Take() {
    // A plain move would leave bytes_ in an unspecified state; exchange makes it empty.
    return std::exchange(bytes_, {});
}

}  // namespace trelmo
