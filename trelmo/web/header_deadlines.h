#pragma once
// When each open connection's next request must have all its headers in. A client that trickles
// its headers (a byte every few seconds) keeps the library's idle time-out from ever firing; this
// table lets the server drop it at a fixed time after the connection opened or its last answer.
// Not thread-safe: the server guards it.

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace trelmo {

class HeaderDeadlines {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The headers on `fd` are awaited by `due`. True when this is now the earliest deadline.
    bool Await(int fd, TimePoint due);
    // The headers on `fd` are in, or the connection is gone: no deadline for it.
    void Forget(int fd);
    // The connections whose deadline is at or before `now`, taken out of the table.
    std::vector<int> Take_Late(TimePoint now);
    std::optional<TimePoint> Earliest() const;

  private:
    std::map<int, TimePoint> due_;
    std::multimap<TimePoint, int> by_time_;
};

}  // namespace trelmo
