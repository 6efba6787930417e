#pragma once
// A blocking call into the main thread: polling threads publish through it, since only the main
// thread writes the tables.

#include <functional>

namespace trelmo {

class MainThreadCall {
  public:
    virtual ~MainThreadCall() = default;
    // Runs `work` on the main thread and returns when it has run; on the main thread itself it runs
    // at once. It may also return without running it, when the main thread is gone.
    virtual void Run(const std::function<void()>& work) = 0;
    // Main thread only: runs the calls waiting for it now. Whoever waits on the main thread for a
    // thread that publishes must keep calling this, or both wait for ever.
    virtual void Serve_Pending() = 0;
};

}  // namespace trelmo
