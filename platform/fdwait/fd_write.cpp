/*
 * Sends the bytes through the given call, trying first and waiting with WaitFd only when the
 * descriptor takes nothing. The deadline covers the whole transfer and is not moved by progress.
 * The result keeps the count already accepted, whatever ends the loop.
 */
#include "platform/fdwait/fd_write.h"

#include <poll.h>

#include "platform/fdwait/errno_code.h"

namespace platform {

WriteResult WriteFd(int fd, std::string_view bytes, Deadline deadline, WriteCall call) {
    WriteResult result;
    bool hung_up = false;
    while (result.size < bytes.size()) {
        const ssize_t put = call(fd, bytes.data() + result.size, bytes.size() - result.size);
        if (put > 0) {
            result.size += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A return of zero passes both tests and is handled like EAGAIN, by waiting.
        if (put < 0 && errno != EAGAIN) {
            result.error = ErrnoCode();
            return result;
        }
        // The last wait reported a hang-up and still nothing goes out: waiting again would spin.
        if (hung_up) {
            result.error = ErrnoCode(EIO);
            return result;
        }
        const WaitResult wait = WaitFd(fd, POLLOUT, deadline);
        if (wait.error) {
            result.error = wait.error;
            return result;
        }
        if (wait.revents == 0) {
            result.error = std::make_error_code(std::errc::timed_out);
            return result;
        }
        if (wait.revents & POLLNVAL) {
            result.error = ErrnoCode(EBADF);
            return result;
        }
        // The call is tried once more after a hang-up, so its own errno is reported in preference
        // to EIO.
        hung_up = wait.revents & (POLLHUP | POLLERR);
    }
    return result;
}

}  // namespace platform
