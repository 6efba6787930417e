#include "trelmo/app/signal_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <utility>

namespace trelmo {
namespace {

std::atomic<int> g_write_fd{-1};

void Write_Byte(int signal_number) {
    const int saved = errno;
    const char byte = static_cast<char>(signal_number);
    const int fd = g_write_fd.load();
    if (fd >= 0) {
        // A full pipe already holds a pending signal.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void Set_Handler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGUSR1, &action, nullptr);
}

}  // namespace

SignalPipe::SignalPipe(std::function<void()> on_stop, std::function<void()> on_profile_request)
    : on_stop_(std::move(on_stop)), on_profile_request_(std::move(on_profile_request)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    g_write_fd = write_fd_;
    notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        while (::read(read_fd_, &byte, 1) == 1) {
            if (byte == SIGUSR1) {
                on_profile_request_();
                continue;
            }
            // Later signals find the stop under way: it runs once.
            notifier_->setEnabled(false);
            on_stop_();
            return;
        }
    });
    Set_Handler(Write_Byte);
}

SignalPipe::~SignalPipe() {
    Set_Handler(SIG_DFL);
    g_write_fd = -1;
    notifier_.reset();
    ::close(read_fd_);
    ::close(write_fd_);
}

}  // namespace trelmo
