#pragma once
// Line files in Windows-1251 with CR LF line ends, as the programs have always kept their lists.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lines of the file in UTF-8. A line ends at LF, with or without CR before it (a CR at the very
// end of the file is dropped too); a last line without a line end still counts, so an empty file has
// no lines. Empty when the file is missing or cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);
// The same for bytes already read.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Replaces the file atomically (see ReplaceFile) with the lines in Windows-1251, each one, the last
// included, ended by CR LF. Characters the code page lacks are written as "?". 0 when saved,
// otherwise the error number.
int ReplaceTextLines(const std::string& path, const std::vector<std::string>& lines);
// The same, true when saved.
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

}  // namespace platform
