/*
 * Waits for events on one descriptor against an absolute deadline, which lets a wait cut short by
 * a signal resume without gaining time.
 */
#include "platform/fdwait/fd_wait.h"

#include <poll.h>

#include <algorithm>

#include "platform/fdwait/errno_code.h"

namespace platform {

Deadline DeadlineAfter(std::optional<std::chrono::milliseconds> limit, Clock::time_point from) {
    if (!limit) {
        return std::nullopt;
    }
    return from + *limit;
}

WaitResult WaitFd(int fd, short events, Deadline deadline) {
    pollfd entry{fd, events, 0};
    for (;;) {
        timespec pause{};
        timespec* timeout = nullptr;
        if (deadline) {
            // ppoll refuses a negative timeout, so a deadline already past becomes zero and polls
            // once.
            const auto left = std::max(Clock::duration::zero(), *deadline - Clock::now());
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
            pause.tv_sec = seconds.count();
            // tv_nsec must stay below one second: 2.5 s left gives tv_sec 2 and tv_nsec 500000000.
            pause.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count();
            timeout = &pause;
        }
        const int ready = ::ppoll(&entry, 1, timeout, nullptr);
        if (ready > 0) {
            // May hold POLLERR, POLLHUP or POLLNVAL even though the caller did not ask for them.
            return {entry.revents, {}};
        }
        if (ready == 0) {
            return {};
        }
        if (errno != EINTR) {
            return {0, ErrnoCode()};
        }
        // A signal cut the wait short: wait again for what is left of the same deadline.
    }
}

}  // namespace platform
