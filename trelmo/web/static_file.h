#pragma once
// Files of the web folder: style sheets, scripts and pages as text, pictures as files.

#include <filesystem>
#include <string_view>

#include "trelmo/web/web_answer.h"

namespace trelmo {

// Text files larger than this are not served (a picture is sent from the file, whatever its size).
inline constexpr std::size_t kMaxTextFile = 32 * 1024 * 1024;

// The type a path in the web folder is served with: of ".css", ".html", ".js", ".jpg", ".gif" and
// ".png", the last in this order that occurs anywhere in the path decides. Empty when none occurs.
std::string_view Static_Type(std::string_view relative);

// The file for a document path: text types with the file's text, pictures with the file's path and
// the opened file. Nothing (404) for a path outside the folder, a missing file, a type not listed or
// an unreadable text.
WebAnswer Static_File(const std::filesystem::path& web_folder, std::string_view document);

// The text of a file in the folder (the document path of a file the program knows, such as
// "/index-7.html"), as "text/html"; nothing when it is missing.
WebAnswer Html_File(const std::filesystem::path& web_folder, std::string_view document);

}  // namespace trelmo
