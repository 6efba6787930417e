#pragma once
// FILETIME, the time stamp of the boundary: 100-nanosecond ticks since 1601-01-01, normally UTC.
// Conversions to and from OLE dates (days since 1899-12-30) and between local and UTC file times.

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/com/com_types.h"

namespace platform {

using DATE = double;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;

    friend constexpr bool operator==(const FILETIME&, const FILETIME&) = default;
};

constexpr uint64_t FileTimeTicks(const FILETIME& ft) {
    return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}
constexpr FILETIME FileTimeFromTicks(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The clock reading as a UTC file time, and back.
FILETIME FileTimeFromTimePoint(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point TimePointFromFileTime(const FILETIME& ft);
FILETIME CoFileTimeNow();

// The same wall-clock reading in the other form, with no zone change, to the millisecond (as OLE
// dates hold it). Dates before 1601 have no file time.
std::optional<FILETIME> FileTimeFromOleDate(DATE date);
DATE OleDateFromFileTime(const FILETIME& ft);

// The zone offset (and summer time) in force at that moment applies.
FILETIME FileTimeToLocalFileTime(const FILETIME& utc);
FILETIME LocalFileTimeToFileTime(const FILETIME& local);

// The time stamps the server hands out: a local OLE date as a UTC file time (local date-time to
// file time, then local file time to UTC). Before 1601: 0.
FILETIME LocalOleDateToUtcFileTime(DATE local);

// The same conversions for many stamps in a row: the offset found for one local second serves
// every stamp in that second, which is what most stamps of one update are, and a date equal to the
// one before converts to the same time. One per thread.
class LocalToUtc {
  public:
    FILETIME operator()(const FILETIME& local);
    FILETIME operator()(DATE local);

  private:
    std::optional<int64_t> second_;
    int64_t offset_ = 0;
    std::optional<DATE> date_;
    FILETIME utc_of_date_{};
};

}  // namespace platform
