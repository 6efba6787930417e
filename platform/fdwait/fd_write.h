#pragma once
// The write loop shared by the serial port and the TCP client.

#include <sys/types.h>

#include <cstddef>
#include <string_view>
#include <system_error>

#include "platform/fdwait/fd_wait.h"

namespace platform {

struct WriteResult {
    std::size_t size = 0;   // bytes accepted by the system, also when it failed part-way
    std::error_code error;  // timed_out when the deadline passed first
};

// How bytes go out: write(2) for a terminal, send(2) without SIGPIPE for a socket.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

// `fd` must be non-blocking.
WriteResult WriteFd(int fd, std::string_view bytes, Deadline deadline, WriteCall call);

}  // namespace platform
