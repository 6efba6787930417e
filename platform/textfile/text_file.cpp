/*
 * Converts between line files on disk and lists of UTF-8 lines. Reading loads the whole file and
 * splits it through TextLines; writing builds the full content in memory and hands it to
 * ReplaceFile in one call.
 */
#include "platform/textfile/text_file.h"

#include "platform/codepage/cp1251.h"
#include "platform/textfile/text_lines.h"
#include "platform/textfile/whole_file.h"

namespace platform {

std::optional<std::vector<std::string>> ReadTextLines(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return std::nullopt;
    return SplitTextLines(*bytes);
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
    std::vector<std::string> lines;
    for (TextLines reader(bytes); !reader.AtEnd();)
        lines.push_back(reader.Next());
    return lines;
}

int ReplaceTextLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    // The lines "a" and "b" become "a\r\nb\r\n"; an empty list writes an empty file, which reads
    // back as no lines.
    for (const std::string& line : lines) {
        bytes += Utf8ToCp1251(line);
        bytes += "\r\n";
    }
    return ReplaceFile(path, bytes);
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    return ReplaceTextLines(path, lines) == 0;
}

}  // namespace platform
