#pragma once
// The read loop shared by the serial port and the TCP client.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/fdwait/read_deadline.h"

namespace platform {

// Told every byte received so far after each arrival; true ends the read at once.
using FrameComplete = std::function<bool(std::string_view received)>;

enum class ReadEnd {
    Filled,         // the buffer is full
    FrameComplete,  // the predicate accepted the bytes
    TimedOut,       // a limit ran out; what came is kept
    Closed,         // end of stream or hung-up line; what came is kept
    Failed,         // the system refused; `error` says why
};

struct ReadResult {
    std::size_t size = 0;
    ReadEnd end = ReadEnd::Filled;
    std::error_code error;  // set only when `end` is Failed
};

// `fd` must be non-blocking.
ReadResult ReadFd(int fd, std::span<char> buffer, const ReadLimits& limits, const FrameComplete& complete);

}  // namespace platform
