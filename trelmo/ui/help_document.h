#pragma once
// The operator's help: "OPC-сервер Trelmo.html" in the program folder when the site put one there,
// else the shipped copy: help/ beside the executable in a build tree, in <prefix>/share/trelmo once
// installed.

#include <filesystem>
#include <optional>

namespace trelmo {

inline constexpr char kHelpFileName[] = "OPC-сервер Trelmo.html";

// The first of the two that exists; none when neither does.
std::optional<std::filesystem::path> Help_Document(const std::filesystem::path& program_dir);

}  // namespace trelmo
