/*
 * Fills the caller's buffer from a non-blocking descriptor, reading first and waiting through
 * WaitFd only when nothing is ready. Each arrival restarts the interval limit in ReadDeadline and
 * is then shown to the predicate, if there is one. Bytes received before a time-out, hang-up or
 * error stay in the buffer and are counted in the result.
 */
#include "platform/fdwait/fd_read.h"

#include <poll.h>
#include <unistd.h>

#include "platform/fdwait/errno_code.h"

namespace platform {

namespace {

ReadResult Ended(std::size_t size, ReadEnd end, std::error_code error = {}) {
    return {size, end, error};
}

}  // namespace

ReadResult ReadFd(int fd, std::span<char> buffer, const ReadLimits& limits, const FrameComplete& complete) {
    ReadDeadline deadline(limits, Clock::now());
    std::size_t size = 0;
    bool hung_up = false;
    // An empty buffer reports Filled without a read; a read of zero bytes would otherwise look
    // like end of stream.
    while (size < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + size, buffer.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
            deadline.BytesArrived(Clock::now());
            // Asked before the size check, so a frame that exactly fills the buffer ends as
            // FrameComplete, not Filled.
            if (complete && complete(std::string_view(buffer.data(), size))) {
                return Ended(size, ReadEnd::FrameComplete);
            }
            continue;
        }
        if (got == 0) {
            return Ended(size, ReadEnd::Closed);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return Ended(size, ReadEnd::Failed, ErrnoCode());
        }
        // Nothing to read although the last wait reported a hang-up: waiting again would spin.
        if (hung_up) {
            return Ended(size, ReadEnd::Closed);
        }
        const WaitResult wait = WaitFd(fd, POLLIN, deadline.Next());
        if (wait.error) {
            return Ended(size, ReadEnd::Failed, wait.error);
        }
        if (wait.revents == 0) {
            return Ended(size, ReadEnd::TimedOut);
        }
        if (wait.revents & POLLNVAL) {
            return Ended(size, ReadEnd::Failed, ErrnoCode(EBADF));
        }
        // Bytes may still be queued behind a hang-up, so the flag ends the read only once read
        // finds nothing more.
        hung_up = wait.revents & (POLLHUP | POLLERR);
    }
    return Ended(size, ReadEnd::Filled);
}

}  // namespace platform
