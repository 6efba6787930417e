#pragma once
// SIGINT and SIGTERM end the event loop, so the program leaves with status 0.

#include <QSocketNotifier>

#include "platform/signals/signal_pipe.h"

namespace dbfeeder {

class StopSignals {
  public:
    StopSignals();  // installs the handlers; the destructor restores the defaults

  private:
    platform::SignalPipe pipe_;
    QSocketNotifier notifier_;
};

}  // namespace dbfeeder
