#pragma once
// Line settings through the termios2 calls: one call sets raw mode, framing and any rate,
// including rates with no B constant. Kept apart because the kernel's termios2 headers clash
// with <termios.h>, and glibc's tcsetattr reports a pseudo-terminal dropping parity as failure.

#include <cstdint>
#include <system_error>

#include "platform/serial/parity.h"

namespace platform {

// Raw bytes, 8 data bits, 1 stop bit, no flow control, modem lines ignored.
std::error_code ApplyLineSettings(int fd, std::uint32_t baud_rate, Parity parity);
// Raw bytes only, keeping the rate and framing the device has (a converter's virtual port).
std::error_code ApplyRawMode(int fd);
// not_supported when the device kept other framing or a rate more than 2% off.
std::error_code CheckLineSettings(int fd, std::uint32_t baud_rate, Parity parity);
std::error_code GetBaudRate(int fd, std::uint32_t& baud_rate);

}  // namespace platform
