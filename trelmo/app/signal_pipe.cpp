/*
 * A Qt notifier watches the pipe's read end, and each wake-up drains the waiting signals into two
 * callbacks.
 */
#include "trelmo/app/signal_pipe.h"

#include <signal.h>

#include <utility>

namespace trelmo {

SignalPipe::SignalPipe(std::function<void()> on_stop, std::function<void()> on_profile_request)
    : pipe_{SIGINT, SIGTERM, SIGUSR1},
      notifier_(pipe_.ReadFd(), QSocketNotifier::Read),
      on_stop_(std::move(on_stop)),
      on_profile_request_(std::move(on_profile_request)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
        // A zero from Next() ends the loop; several waiting SIGUSR1 each run the profile callback.
        while (const int signal_number = pipe_.Next()) {
            if (signal_number == SIGUSR1) {
                on_profile_request_();
                continue;
            }
            // Later signals find the stop under way: it runs once.
            notifier_.setEnabled(false);
            on_stop_();
            // Signals still in the pipe stay unread.
            return;
        }
    });
}

SignalPipe::~SignalPipe() = default;

}  // namespace trelmo
