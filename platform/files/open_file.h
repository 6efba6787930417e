#pragma once
// What the web server and the hand-off need of a file already open: its size, its bytes, a copy
// of the descriptor for a library that closes its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/fdwait/unique_fd.h"

namespace platform {

// The size in bytes; nothing when the file cannot be asked.
std::optional<std::uint64_t> File_Size(const UniqueFd& file);

// All bytes from the start (positional reads, the file offset stays); nothing when the file is
// larger than `limit` or a read fails. A file that shrinks meanwhile gives what was there.
std::optional<std::string> Read_From_Start(const UniqueFd& file, std::size_t limit);

// A second descriptor for the same open file, closed on exec; invalid on failure.
UniqueFd Duplicate(const UniqueFd& file);

}  // namespace platform
