#pragma once
// The meters' common clock: the host's local time shifted by a settable offset, or frozen at one
// instant so that every answer, and the expected values printed for it, stay fixed.

#include <cstdint>
#include <functional>

namespace metersim {

// Host local time in civil seconds (see civil_time.h).
std::int64_t HostLocalSeconds();

class SimClock {
  public:
    using Source = std::function<std::int64_t()>;

    explicit SimClock(Source host = HostLocalSeconds);

    std::int64_t Now() const;
    // The clock goes on from this time, or stays at it while frozen.
    void Set(std::int64_t seconds);
    void Freeze();
    void Run();
    bool Frozen() const { return frozen_; }

  private:
    Source host_;
    std::int64_t offset_ = 0;
    std::int64_t frozen_at_ = 0;
    bool frozen_ = false;
};

}  // namespace metersim
