#pragma once
// What tells a file apart from its successor under the same name: inode, size, modification time.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;  // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, links followed; nothing when it cannot be asked.
std::optional<FileIdentity> Identify_File(const std::string& path);

}  // namespace platform
