#pragma once
// The wait before the next connection attempt: the shortest delay after the first failure, doubling
// with each further one up to the longest, and the shortest again once a connection was made.

#include <algorithm>
#include <chrono>

namespace trelmo {

class ReconnectDelay {
  public:
    ReconnectDelay(std::chrono::milliseconds shortest, std::chrono::milliseconds longest)
        : shortest_(shortest), longest_(longest), next_(shortest) {}

    // An attempt failed (or a connection was lost): how long to wait before the next one.
    std::chrono::milliseconds Failed() {
        const std::chrono::milliseconds wait = next_;
        next_ = std::min(next_ * 2, longest_);
        return wait;
    }
    void Connected() { next_ = shortest_; }

  private:
    const std::chrono::milliseconds shortest_;
    const std::chrono::milliseconds longest_;
    std::chrono::milliseconds next_;
};

}  // namespace trelmo
