#pragma once
// The wall clock, injectable so that tests set the time of day instead of waiting for it.

#include <chrono>
#include <functional>

#include "platform/datetime/ole_date.h"

namespace dbfeeder {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock SystemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

// The clock's reading as local time.
platform::DateTime LocalNow(const Clock& clock);

}  // namespace dbfeeder
