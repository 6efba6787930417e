/*
 * Maps a document path to a path relative to the web folder, or to nothing, by its text alone;
 * static_file.cpp then opens the result.
 */
#include "trelmo/web/folder_file.h"

#include <algorithm>
#include <climits>

namespace trelmo {
namespace {

bool Has_Parent_Segment(std::string_view path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        // For the last segment `end` is npos and substr clips the count, so "css/.." is caught as
        // well. Only a whole segment counts: "a..b" passes.
        if (path.substr(start, end - start) == "..")
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

}  // namespace

std::optional<std::string> Path_In_Folder(std::string_view document) {
    if (!document.starts_with('/'))
        return std::nullopt;
    document.remove_prefix(1);
    // Where char is signed, bytes from 0x80 up would be negative without the cast and count as
    // control characters.
    const bool control = std::any_of(document.begin(), document.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (document.empty() || document.starts_with('/') || document.ends_with('/') || control ||
        document.find_first_of("\\:") != std::string_view::npos || Has_Parent_Segment(document) ||
        document.size() >= PATH_MAX)
        return std::nullopt;
    return std::string(document);
}

}  // namespace trelmo
