#pragma once
// The user's runtime folder, where instance locks and local-server sockets live: $XDG_RUNTIME_DIR,
// or a private "trelmo-<uid>" folder in the temporary folder ($TMPDIR or /tmp) when that is unset.

#include <optional>
#include <string>

namespace platform {

// Empty when the folder cannot be had safely: the private folder is created with mode 0700 and
// refused when it is a link, is not ours, or others may enter it (someone could otherwise plant
// sockets or locks for us).
std::optional<std::string> UserRuntimeFolder();

// Makes `path` a folder of ours that only we may enter (created 0700 when missing); false when it
// exists in any other form.
bool EnsurePrivateFolder(const std::string& path);

}  // namespace platform
