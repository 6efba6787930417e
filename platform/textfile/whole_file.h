#pragma once
// Whole files as bytes: read at once, replaced atomically, created once.

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Empty when the file is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file so that readers and a crash see either the old or the new content: the bytes go
// to a temporary file in the same folder, are flushed to disk and renamed over the target, then the
// folder is flushed. An existing target keeps its permissions; a new one gets 0666 less the umask.
// On failure the target is left as it was and the temporary file is removed.
bool SaveFileAtomic(const std::string& path, std::string_view bytes);

enum class CreateResult { Created, AlreadyExists, Failed };

// Creates the file with the given content and permission bits only when it does not exist yet;
// the file appears complete or not at all, and a concurrent creator never overwrites it.
CreateResult CreateFileOnce(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace platform
