#pragma once
// SIGINT and SIGTERM (stop) and SIGUSR1 (download the power profiles) turned into events of the Qt
// loop: the handler only writes the signal number into a pipe, and the loop runs the reaction, where
// anything may be done.

#include <QSocketNotifier>

#include <functional>

#include "platform/signals/signal_pipe.h"

namespace trelmo {

class SignalPipe {
  public:
    // Installs the handlers; both run on the creating thread's event loop, `on_stop` once.
    SignalPipe(std::function<void()> on_stop, std::function<void()> on_profile_request);
    // Restores the default handlers.
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

  private:
    platform::SignalPipe pipe_;
    QSocketNotifier notifier_;
    std::function<void()> on_stop_;
    std::function<void()> on_profile_request_;
};

}  // namespace trelmo
