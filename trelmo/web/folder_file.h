#pragma once
// The path inside the web folder a document path names, refused where it could lead outside;
// platform/files/confined_open.h then opens it without leaving the folder.

#include <optional>
#include <string>
#include <string_view>

namespace trelmo {

// The path inside the folder for a document path: the leading "/" dropped. Empty for a path that
// could name something outside: a ".." segment, a colon (drive letters), a backslash, a leading
// separator after the first, a control character, or no file name at all.
std::optional<std::string> Path_In_Folder(std::string_view document);

}  // namespace trelmo
