#pragma once
// SIGINT and SIGTERM end the event loop, so the program leaves with status 0: the handler
// only writes to a pipe, and the loop quits when it reads from it.

#include <QSocketNotifier>
#include <memory>

namespace dbfeeder {

class StopSignals {
  public:
    StopSignals();   // installs the handlers
    ~StopSignals();  // restores the defaults
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    int fds_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace dbfeeder
