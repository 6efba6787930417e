#include "trelmo/ui/logging_application.h"

#include "trelmo/app/error_log.h"

namespace trelmo {

LoggingApplication::LoggingApplication(int& argc, char** argv, platform::TimeSource& clock)
    : QApplication(argc, argv), clock_(clock) {}

bool LoggingApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    // Unattended in the notification area: nobody would read a message box, the log is kept.
    Run_Logging_Exceptions(kErrorLogFileName, clock_,
                           [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace trelmo
