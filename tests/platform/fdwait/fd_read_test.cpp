/*
 * Runs ReadFd on a real pipe to check how a read ends: by running out of time while signals keep
 * arriving, or because the writing side has closed. Each result carries both a reason and the
 * number of bytes that came before it.
 */
#include "platform/fdwait/fd_read.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fdwait/unique_fd.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

// Both ends are non-blocking, and the UniqueFd members own them, so a test closes one end early
// with Reset.
struct Pipe {
    Pipe() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        read_end.Reset(fds[0]);
        write_end.Reset(fds[1]);
    }
    UniqueFd read_end;
    UniqueFd write_end;
};

void IgnoreSignal(int) {}

TEST(FdRead, SignalsDoNotCutTheWaitShort) {
    // No SA_RESTART: every signal makes the poll fail with EINTR.
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

    Pipe pipe;
    const pthread_t reader = ::pthread_self();
    std::atomic<bool> reading{true};
    std::thread pester([&] {
        // One signal about every 5 ms interrupts the 80 ms wait many times over, so a wait that
        // gave up on EINTR would end far too soon.
        while (reading) {
            ::pthread_kill(reader, SIGUSR1);
            std::this_thread::sleep_for(milliseconds(5));
        }
    });
    char buffer[8];
    const auto start = Clock::now();
    const ReadResult result = ReadFd(pipe.read_end.Get(), buffer, {milliseconds(80), {}}, {});
    const auto elapsed = Clock::now() - start;
    reading = false;
    // Join before the old handler returns: a late SIGUSR1 under the default action would kill the
    // process.
    pester.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(result.end, ReadEnd::TimedOut);
    EXPECT_EQ(result.size, 0u);
    EXPECT_GE(elapsed, milliseconds(75));
}

TEST(FdRead, WriterGoneEndsTheReadWithWhatCame) {
    Pipe pipe;
    ASSERT_EQ(::write(pipe.write_end.Get(), "ab", 2), 2);
    pipe.write_end.Reset();
    char buffer[8];
    // No time limit is set, so the closed pipe has to end the read, after the two buffered bytes
    // are taken.
    const ReadResult result = ReadFd(pipe.read_end.Get(), buffer, {}, {});
    EXPECT_EQ(result.end, ReadEnd::Closed);
    EXPECT_EQ(result.size, 2u);
}

}  // namespace
}  // namespace platform
