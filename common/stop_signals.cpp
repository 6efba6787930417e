#include "common/stop_signals.h"

#include <signal.h>

#include <QCoreApplication>

namespace common {

StopSignals::StopSignals() : pipe_{SIGINT, SIGTERM}, notifier_(pipe_.ReadFd(), QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
}

}  // namespace common
