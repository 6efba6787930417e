/*
 * Turns the line into cp1251, one byte per character, so that a date literal can be found by fixed
 * offsets.
 */
#include "dbfeeder/loader/acknowledgement.h"

#include "platform/codepage/cp1251.h"

namespace dbfeeder {

std::string Rewrite_Acknowledgement_Line(const std::string& line,
                                         const std::function<std::string(std::string_view)>& rewrite) {
    // Positions count characters of the 8-bit file, not bytes of UTF-8.
    std::string bytes = platform::Utf8ToCp1251(line);
    // Opening quote, ten characters of date, a blank, eight of time and the closing quote: 1 + 10
    // + 1 + 8 + 1.
    constexpr std::size_t kSpan = 21;
    if (bytes.size() < kSpan)
        return line;
    for (std::size_t j = 0; j + kSpan < bytes.size(); ++j) {
        if (bytes[j] == '\'' && bytes[j + 3] == '.' && bytes[j + 6] == '.' && bytes[j + 11] == ' ') {
            bytes.replace(j + 1, 10, rewrite(std::string_view(bytes).substr(j + 1, 10)));
            return platform::Cp1251ToUtf8(bytes);
        }
    }
    return line;
}

}  // namespace dbfeeder
