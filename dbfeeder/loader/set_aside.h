#pragma once
// Files, or the unreadable rest of a file, that the loader cannot read are set aside in the
// subfolder "bad" of the input folder, where no scan looks and nothing is ever deleted, so that one
// bad file no longer holds back the others and its data stay for a person to mend.

#include <optional>
#include <string>
#include <string_view>

namespace dbfeeder {

inline constexpr std::string_view kBadFolder = "bad";

// Moves `folder` + `name` into `folder` + "bad/" (a name of its own when one is taken); the new
// path, or empty when it could not be moved.
std::optional<std::string> Set_Aside_File(const std::string& folder, const std::string& name);

// Writes `bytes` as a new file named like `name` into `folder` + "bad/"; the new path, or empty.
std::optional<std::string> Set_Aside_Bytes(const std::string& folder, const std::string& name,
                                           std::string_view bytes);

}  // namespace dbfeeder
