/*
 * Counts and cuts UTF-8 text by characters, taking each byte that is not a continuation byte as
 * the start of one.
 */
#include "hourview/table/utf8_text.h"

#include <algorithm>

namespace hourview {

std::size_t Utf8Length(std::string_view text) {
    return std::count_if(text.begin(), text.end(), [](char c) { return !IsUtf8Continuation(c); });
}

std::string Utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t chars = 0;
    // The cut falls where character number `count` starts, so no character is split: "жук" with
    // count 2 gives its first 4 bytes.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!IsUtf8Continuation(text[i]) && chars++ == count)
            return std::string(text.substr(0, i));
    return std::string(text);
}

}  // namespace hourview
