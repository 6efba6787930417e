#pragma once
// A TCP client for the request/answer exchange with a network converter: connect with a
// time-out, reads that end by limits or a complete frame, and a connected state that notices
// the peer going away.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fdwait/fd_read.h"
#include "platform/fdwait/fd_write.h"
#include "platform/fdwait/unique_fd.h"

namespace platform {

class TcpClient {
  public:
    // `host` is an IP address or a name; the time-out covers the connection attempts, not the
    // name look-up. A link already up is dropped first. Fails with timed_out,
    // connection_refused, or a resolver error.
    std::error_code Connect(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);
    void Disconnect();
    // False once the peer closed (and everything it sent has been read) or the link failed.
    bool Connected();

    // A failed write drops the link; a timed-out one keeps it, with `size` telling how much went.
    WriteResult Write(std::string_view bytes, std::chrono::milliseconds timeout);
    // Limits {total = 0} take what is waiting without waiting. An end of stream or error drops
    // the link; the bytes that came before it are kept.
    ReadResult Read(std::span<char> buffer, const ReadLimits& limits, const FrameComplete& complete = {});
    // Bytes received and not read yet; 0 when not connected.
    std::size_t BytesWaiting() const;

  private:
    UniqueFd fd_;
};

}  // namespace platform
