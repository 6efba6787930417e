#pragma once
// The window program's application object: an exception that reaches the event loop is appended
// to "error_set4.log" in the working directory instead of ending the program.

#include <QApplication>

#include "trelmo/meter/clock.h"

namespace trelmo {

class LoggingApplication final : public QApplication {
  public:
    // The clock stamps the log lines and must outlive the application.
    LoggingApplication(int& argc, char** argv, Clock& clock);

    bool notify(QObject* receiver, QEvent* event) override;

  private:
    Clock& clock_;
};

}  // namespace trelmo
