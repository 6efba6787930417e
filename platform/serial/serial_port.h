#pragma once
// A serial device opened the way the polling threads use a COM port: 8 data bits, 1 stop bit,
// raw bytes, no flow control, reads that end by the Windows time-out rules.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/fdwait/fd_read.h"
#include "platform/fdwait/fd_write.h"
#include "platform/fdwait/unique_fd.h"
#include "platform/serial/comm_timeouts.h"
#include "platform/serial/parity.h"

namespace platform {

enum class Queues { Input, Output, Both };

class SerialPort {
  public:
    // Opens for reading and writing, exclusively where the device allows it; a port already
    // open is closed first.
    std::error_code Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_.Valid(); }

    // Rates without a B constant are set as they are. The device is read back afterwards and a
    // setting it did not keep gives not_supported; a pseudo-terminal, which has no line to
    // set, is not checked.
    std::error_code Configure(std::uint32_t baud_rate, Parity parity);
    // Raw bytes without touching rate or parity, for ports whose driver owns them.
    std::error_code MakeRaw();

    // Used by every later Read and Write; the port keeps them across Open and Close.
    void SetTimeouts(const CommTimeouts& timeouts) { timeouts_ = timeouts; }
    const CommTimeouts& Timeouts() const { return timeouts_; }

    // Fills `buffer` or stops by the time-outs, a hang-up, or when `complete` accepts the bytes.
    ReadResult Read(std::span<char> buffer, const FrameComplete& complete = {});
    WriteResult Write(std::string_view bytes);

    // Bytes received and not read yet; 0 when the port is closed.
    std::size_t BytesWaiting() const;
    // Drops what is queued, unread or unsent.
    std::error_code Purge(Queues queues);

  private:
    UniqueFd fd_;
    CommTimeouts timeouts_;
};

}  // namespace platform
