#include "platform/serial/line_settings.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/fdwait/errno_code.h"

namespace platform {

namespace {

constexpr tcflag_t kFramingBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;

constexpr std::array<std::pair<std::uint32_t, tcflag_t>, 30> kStandardRates{{
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
}};

tcflag_t RateBits(std::uint32_t rate) {
    const auto standard = std::find_if(kStandardRates.begin(), kStandardRates.end(),
                                       [rate](const auto& entry) { return entry.first == rate; });
    return standard != kStandardRates.end() ? standard->second : BOTHER;
}

tcflag_t FramingBits(Parity parity) {
    switch (parity) {
        case Parity::None:
            return CS8;
        case Parity::Odd:
            return CS8 | PARENB | PARODD;
        case Parity::Even:
            return CS8 | PARENB;
        case Parity::Mark:
            return CS8 | PARENB | CMSPAR | PARODD;
        case Parity::Space:
            return CS8 | PARENB | CMSPAR;
    }
    return CS8;
}

std::error_code Get(int fd, termios2& settings) {
    return ::ioctl(fd, TCGETS2, &settings) == 0 ? std::error_code() : ErrnoCode();
}

// Raw bytes in both directions; framing and rate are left as they are.
void SetRaw(termios2& settings) {
    // Breaks are no data; parity errors pass as they are and are left to the frame checksum.
    settings.c_iflag &= ~(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    settings.c_iflag |= IGNBRK;
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // With VMIN 0 a read with nothing to give returns 0, which could not be told from a
    // hang-up; VMIN 1 on a non-blocking descriptor gives EAGAIN instead.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
}

std::error_code Set(int fd, const termios2& settings) {
    return ::ioctl(fd, TCSETS2, &settings) == 0 ? std::error_code() : ErrnoCode();
}

}  // namespace

std::error_code ApplyRawMode(int fd) {
    termios2 settings{};
    if (const std::error_code error = Get(fd, settings)) {
        return error;
    }
    SetRaw(settings);
    return Set(fd, settings);
}

std::error_code ApplyLineSettings(int fd, std::uint32_t baud_rate, Parity parity) {
    termios2 settings{};
    if (const std::error_code error = Get(fd, settings)) {
        return error;
    }
    SetRaw(settings);
    // An input rate of zero in the cflag means "same as output".
    settings.c_cflag &= ~(kFramingBits | CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= FramingBits(parity) | RateBits(baud_rate) | CREAD | CLOCAL;
    settings.c_ispeed = baud_rate;
    settings.c_ospeed = baud_rate;
    return Set(fd, settings);
}

std::error_code CheckLineSettings(int fd, std::uint32_t baud_rate, Parity parity) {
    termios2 kept{};
    if (const std::error_code error = Get(fd, kept)) {
        return error;
    }
    // Drivers may round a rate to what their clock divides to; 2% is what a UART tolerates
    // and what the kernel itself counts as the same rate.
    const bool same_rate = std::llabs(static_cast<long long>(baud_rate) - kept.c_ospeed) * 50 <= baud_rate;
    if ((kept.c_cflag & kFramingBits) != FramingBits(parity) || !same_rate) {
        return std::make_error_code(std::errc::not_supported);
    }
    return {};
}

std::error_code GetBaudRate(int fd, std::uint32_t& baud_rate) {
    termios2 settings{};
    if (const std::error_code error = Get(fd, settings)) {
        return error;
    }
    // The kernel fills the numeric field for B constants too.
    baud_rate = settings.c_ospeed;
    return {};
}

}  // namespace platform
