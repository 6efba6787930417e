#pragma once
// SIGINT and SIGTERM end the Qt event loop, so the program leaves with status 0.

#include <QSocketNotifier>

#include "platform/signals/signal_pipe.h"

namespace common {

class StopSignals {
  public:
    StopSignals();  // installs the handlers; the destructor restores the defaults

  private:
    platform::SignalPipe pipe_;
    QSocketNotifier notifier_;
};

}  // namespace common
