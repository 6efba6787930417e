/*
 * Loads a list file's bytes, splits them into lines for a LineReader, and afterwards records in
 * the ListRead how the reading ended.
 */
#include "trelmo/model/list_read.h"

#include <cerrno>

#include "platform/textfile/text_file.h"
#include "platform/textfile/whole_file.h"

namespace trelmo {

std::optional<LineReader> Open_List(const std::string& path, ListRead& read) {
    platform::FileBytes file = platform::ReadFileBytes(path);
    // Other errors, such as EACCES, still count as found, so Cut() holds.
    read.found = file.error != ENOENT && file.error != ENOTDIR;
    read.error = file.error;
    if (!file.bytes)
        return std::nullopt;
    read.bytes = std::move(*file.bytes);
    return LineReader(platform::SplitTextLines(read.bytes));
}

void Finish_List(ListRead& read, const LineReader& in, bool whole) {
    read.complete = whole;
    if (!whole)
        read.stop = in.Stop();
}

}  // namespace trelmo
