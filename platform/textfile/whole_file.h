#pragma once
// Whole files as bytes: read at once, replaced atomically, created once.

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The permissions of a data file the programs create: readable by all, writable by the owner only,
// whatever the umask.
inline constexpr mode_t kDataFileMode = 0644;
// The same for a folder of data files.
inline constexpr mode_t kFolderMode = 0755;

// A file's bytes, or why they could not be read (ENOENT when the file is missing).
struct FileBytes {
    std::optional<std::string> bytes;
    int error = 0;
};
FileBytes ReadFileBytes(const std::string& path);

// Empty when the file is missing or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file so that readers and a crash see either the old or the new content: the bytes go
// to a temporary file in the same folder ("<path>.tmp.<pid>.<n>"), are flushed to disk and renamed
// over the target, then the folder is flushed. An existing target keeps its permissions; a new one
// gets kDataFileMode. On failure the target is left as it was and the temporary file is removed.
// 0 when saved, otherwise the error number of the step that failed.
int ReplaceFile(const std::string& path, std::string_view bytes);
// The same, true when saved.
bool SaveFileAtomic(const std::string& path, std::string_view bytes);

enum class CreateResult { Created, AlreadyExists, Failed };

// Creates the file with the given content and permission bits only when it does not exist yet;
// the file appears complete or not at all, and a concurrent creator never overwrites it.
CreateResult CreateFileOnce(const std::string& path, std::string_view bytes, mode_t mode);

}  // namespace platform
