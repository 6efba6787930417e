#pragma once
// The window program's application object: an exception that reaches the event loop is appended
// to "error_set4.log" in the working directory instead of ending the program.

#include <QApplication>

#include "platform/clock/clock.h"

namespace trelmo {

class LoggingApplication final : public QApplication {
  public:
    // The clock stamps the log lines and must outlive the application.
    LoggingApplication(int& argc, char** argv, platform::TimeSource& clock);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    platform::TimeSource& clock_;
};

}  // namespace trelmo
