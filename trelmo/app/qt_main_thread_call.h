#pragma once
// MainThreadCall over the Qt event loop of the thread that creates it.

#include <QObject>

#include "trelmo/app/main_thread_call.h"

namespace trelmo {

class QtMainThreadCall final : public MainThreadCall {
  public:
    // Create it on the main thread, after the application object.
    QtMainThreadCall() = default;

    // A call posted from another thread, which waits till it has run (a call waiting for one's own
    // thread would never return, so there it runs directly).
    void Run(const std::function<void()>& work) override;
    // Delivers only the calls queued for this object, so waiting here runs no timers or other events.
    void Serve_Pending() override;

  private:
    // Lives on the creating thread; the calls are posted to it.
    class Receiver final : public QObject {
      public:
        bool event(QEvent* event) override;
    };

    Receiver receiver_;
};

}  // namespace trelmo
