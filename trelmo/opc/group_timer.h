#pragma once
// The thread that runs every group's timer handler: one tick each 50 ms, in which each group whose
// update rate is set serves its queued requests and, when its period has passed, its subscription.
// A tick that meets a running one (the process-wide guard) is skipped, not queued, so the handlers
// of all groups run one at a time.
//
// Tests leave the thread unstarted and call Tick themselves.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace trelmo {

class sOPCGroup;

class GroupTimer {
  public:
    static constexpr std::chrono::milliseconds kTick{50};

    GroupTimer() = default;
    // Stops the thread; every group must have left before.
    ~GroupTimer();
    GroupTimer(const GroupTimer&) = delete;
    GroupTimer& operator=(const GroupTimer&) = delete;

    void Start();
    void Stop();

    // A group enables its timer once and leaves when it is destroyed; leaving never waits for a
    // tick, since a tick holds its own reference to every group it runs.
    void Enable(sOPCGroup& group);
    void Leave(sOPCGroup& group);

    // Runs the handler of every enabled group once; false when another tick was running.
    bool Tick();

  private:
    void Run();

    std::mutex groups_mutex_;
    std::vector<sOPCGroup*> groups_;  // guarded by groups_mutex_
    std::atomic<bool> ticking_{false};

    std::mutex stop_mutex_;
    std::condition_variable stop_signal_;
    bool stop_ = false;  // guarded by stop_mutex_
    std::thread thread_;
};

}  // namespace trelmo
