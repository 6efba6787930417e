#pragma once
// What tells a file apart from its successor under the same name: inode, size, modification time.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace platform {

struct FileIdentity {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;  // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, links followed; nothing when it cannot be asked.
std::optional<FileIdentity> Identify_File(const std::string& path);
// The identity of a file already open.
std::optional<FileIdentity> Identify_File(const UniqueFd& file);

}  // namespace platform
