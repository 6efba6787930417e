/*
 * Carries signals from a handler to ordinary code through a non-blocking pipe: WriteByte puts the
 * signal number in as one byte, and Next takes one byte out. The handler finds the pipe through a
 * process-wide atomic, since it is called with nothing but the signal number.
 */
#include "platform/signals/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace platform {
namespace {

std::atomic<int> g_write_fd{-1};

void WriteByte(int signal_number) {
    // The handler can interrupt code that is about to read errno, and write() may change it.
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    const int fd = g_write_fd.load();
    if (fd >= 0) {
        // A full pipe already holds a pending signal.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe(std::initializer_list<int> numbers) : signals_(numbers) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    // Set before the handlers go in, so the first signal already finds a pipe to write to.
    g_write_fd = write_fd_;
    SetHandlers(WriteByte);
}

SignalPipe::~SignalPipe() {
    // Handlers go first, so a signal arriving later no longer reaches for a descriptor about to be
    // closed.
    SetHandlers(SIG_DFL);
    g_write_fd = -1;
    ::close(read_fd_);
    ::close(write_fd_);
}

int SignalPipe::Next() {
    unsigned char byte = 0;
    return ::read(read_fd_, &byte, 1) == 1 ? byte : 0;
}

void SignalPipe::SetHandlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : signals_)
        sigaction(number, &action, nullptr);
}

}  // namespace platform
