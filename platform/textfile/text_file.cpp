#include "platform/textfile/text_file.h"

#include <string_view>

#include "platform/codepage/cp1251.h"
#include "platform/textfile/whole_file.h"

namespace platform {

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    std::vector<std::string> lines;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(Cp1251ToUtf8(line));
    }
    return lines;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += Utf8ToCp1251(line);
        bytes += "\r\n";
    }
    return SaveFileAtomic(path, bytes);
}

}  // namespace platform
