#include "trelmo/opc/group_timer.h"

#include <algorithm>

#include "platform/com/com_ptr.h"
#include "trelmo/opc/group.h"

namespace trelmo {

GroupTimer::~GroupTimer() {
    Stop();
}

void GroupTimer::Start() {
    if (thread_.joinable())
        return;
    {
        const std::lock_guard lock(stop_mutex_);
        stop_ = false;
    }
    thread_ = std::thread([this] { Run(); });
}

void GroupTimer::Stop() {
    {
        const std::lock_guard lock(stop_mutex_);
        stop_ = true;
    }
    stop_signal_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void GroupTimer::Enable(sOPCGroup& group) {
    const std::lock_guard lock(groups_mutex_);
    if (std::find(groups_.begin(), groups_.end(), &group) == groups_.end())
        groups_.push_back(&group);
}

void GroupTimer::Leave(sOPCGroup& group) {
    const std::lock_guard lock(groups_mutex_);
    std::erase(groups_, &group);
}

bool GroupTimer::Tick() {
    if (ticking_.exchange(true))
        return false;
    std::vector<platform::ComPtr<sOPCGroup>> held;
    {
        const std::lock_guard lock(groups_mutex_);
        held.reserve(groups_.size());
        // A group whose last reference is gone is on its way out; it leaves as soon as we let go.
        for (sOPCGroup* group : groups_)
            if (group->TryAddRef())
                held.push_back(platform::ComPtr<sOPCGroup>::Adopt(group));
    }
    for (const auto& group : held)
        group->Timer();
    // A group that its client released meanwhile is destroyed here, with no lock held.
    held.clear();
    ticking_ = false;
    return true;
}

void GroupTimer::Run() {
    auto next = std::chrono::steady_clock::now() + kTick;
    std::unique_lock lock(stop_mutex_);
    while (!stop_signal_.wait_until(lock, next, [this] { return stop_; })) {
        lock.unlock();
        Tick();
        lock.lock();
        // A late tick does not bunch up the next ones.
        next = std::max(next + kTick, std::chrono::steady_clock::now());
    }
}

}  // namespace trelmo
