#pragma once
// Signals turned into bytes on a pipe, so an event loop can react to them where anything may be
// done: the handler only writes the signal number. One pipe per process at a time.

#include <initializer_list>
#include <vector>

namespace platform {

class SignalPipe {
  public:
    // Installs the handlers for the signal `numbers`; throws std::runtime_error when no pipe can be made.
    explicit SignalPipe(std::initializer_list<int> numbers);
    // Restores the default handlers.
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Readable while a signal is pending; for the event loop to watch.
    int ReadFd() const { return read_fd_; }
    // The next pending signal number, or 0 when none is pending.
    int Next();

  private:
    void SetHandlers(void (*handler)(int));

    std::vector<int> signals_;
    int read_fd_ = -1;
    int write_fd_ = -1;
};

}  // namespace platform
