#include "platform/textfile/text_lines.h"

#include "platform/codepage/cp1251.h"

namespace platform {

std::string TextLines::Next() {
    // One pass finds the line end and whether the line is plain ASCII (the same in UTF-8); lines
    // are short, so this beats a separate search for each.
    std::size_t end = 0;
    unsigned char high = 0;
    while (end < rest_.size() && rest_[end] != '\n')
        high |= static_cast<unsigned char>(rest_[end++]);
    std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end < rest_.size() ? end + 1 : end);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return high & 0x80 ? Cp1251ToUtf8(line) : std::string(line);
}

std::size_t TextLines::Line_End() const {
    const std::size_t end = rest_.find('\n');
    return end == std::string_view::npos ? rest_.size() : end + 1;
}

bool TextLines::Has(std::size_t count) const {
    TextLines ahead = *this;
    for (; count > 0 && !ahead.AtEnd(); --count)
        ahead.Skip();
    return count == 0;
}

}  // namespace platform
