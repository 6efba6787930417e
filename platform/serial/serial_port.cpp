#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/fdwait/errno_code.h"
#include "platform/serial/line_settings.h"

namespace platform {

namespace {

// A pseudo-terminal drops parity and has no line to check; its slave side has its own majors.
bool IsPseudoTerminal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        return false;
    }
    const unsigned device_major = major(info.st_rdev);
    return device_major == PTY_SLAVE_MAJOR ||
           (device_major >= UNIX98_PTY_SLAVE_MAJOR &&
            device_major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT);
}

}  // namespace

std::error_code SerialPort::Open(const std::string& path) {
    Close();
    // Non-blocking: the open must not wait for a carrier, and every read and write goes
    // through the shared poll loop.
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        return ErrnoCode();
    }
    // Windows never shares a COM port; not every device supports this, which is no reason to fail.
    ::ioctl(fd.Get(), TIOCEXCL);
    fd_ = std::move(fd);
    return {};
}

void SerialPort::Close() {
    if (fd_.Valid()) {
        // Let the next open of this device succeed even while another descriptor keeps it.
        ::ioctl(fd_.Get(), TIOCNXCL);
    }
    fd_.Reset();
}

std::error_code SerialPort::Configure(std::uint32_t baud_rate, Parity parity) {
    if (baud_rate == 0) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (const std::error_code error = ApplyLineSettings(fd_.Get(), baud_rate, parity)) {
        return error;
    }
    if (IsPseudoTerminal(fd_.Get())) {
        return {};
    }
    return CheckLineSettings(fd_.Get(), baud_rate, parity);
}

std::error_code SerialPort::MakeRaw() {
    return ApplyRawMode(fd_.Get());
}

ReadResult SerialPort::Read(std::span<char> buffer, const FrameComplete& complete) {
    if (!fd_.Valid()) {
        return {0, ReadEnd::Failed, ErrnoCode(EBADF)};
    }
    return ReadFd(fd_.Get(), buffer, ReadLimitsFor(timeouts_, buffer.size()), complete);
}

WriteResult SerialPort::Write(std::string_view bytes) {
    if (!fd_.Valid()) {
        return {0, ErrnoCode(EBADF)};
    }
    return WriteFd(fd_.Get(), bytes, DeadlineAfter(WriteLimitFor(timeouts_, bytes.size()), Clock::now()),
                   [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); });
}

std::size_t SerialPort::BytesWaiting() const {
    if (!fd_.Valid()) {
        return 0;
    }
    // The kernel moves received bytes to the read queue in deferred work; a poll runs that
    // work first, so the count matches what a read would get.
    pollfd entry{fd_.Get(), POLLIN, 0};
    ::poll(&entry, 1, 0);
    int count = 0;
    if (::ioctl(fd_.Get(), FIONREAD, &count) != 0) {
        return 0;
    }
    return static_cast<std::size_t>(count);
}

std::error_code SerialPort::Purge(Queues queues) {
    const int selector = queues == Queues::Input ? TCIFLUSH : queues == Queues::Output ? TCOFLUSH : TCIOFLUSH;
    if (::tcflush(fd_.Get(), selector) != 0) {
        return ErrnoCode();
    }
    return {};
}

}  // namespace platform
