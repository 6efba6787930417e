#include "platform/com/filetime.h"

#include <bit>
#include <cmath>
#include <ctime>

#include "platform/datetime/ole_date.h"

namespace platform {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kTicksPerMs = 10'000;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// 1601-01-01 to 1970-01-01, and to 1899-12-30.
constexpr int64_t kUnixEpochTicks = 11'644'473'600LL * kTicksPerSecond;
constexpr int64_t kOleEpochTicks = 109'205LL * kTicksPerDay;
constexpr int64_t kMsPerDay = 86'400'000;
constexpr double kLastOleDay = 2'958'466;  // 10000-01-01

// Rounds towards minus infinity, where plain division rounds towards zero: for -7 and 2, -3
// becomes -4. Remainders taken from it are therefore not negative for a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

}  // namespace

FILETIME FileTimeFromTimePoint(std::chrono::system_clock::time_point tp) {
    const auto ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, kTicksPerSecond>>>(
            tp.time_since_epoch())
            .count() +
        kUnixEpochTicks;
    // A negative count cast to unsigned would become a date far in the future, so moments before
    // 1601 become 0.
    return FileTimeFromTicks(static_cast<uint64_t>(ticks < 0 ? 0 : ticks));
}

std::chrono::system_clock::time_point TimePointFromFileTime(const FILETIME& ft) {
    const int64_t since_unix = static_cast<int64_t>(FileTimeTicks(ft)) - kUnixEpochTicks;
    // Passing through microseconds drops the last decimal digit of the ticks, up to 900 ns.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::microseconds(since_unix / 10)));
}

FILETIME CoFileTimeNow() {
    return FileTimeFromTimePoint(std::chrono::system_clock::now());
}

std::optional<FILETIME> FileTimeFromOleDate(DATE date) {
    // From 1899-12-30 to 9999-12-31 the day and the milliseconds come straight from the number,
    // rounded as the calendar decoding rounds them; other dates go through the calendar.
    if (date >= 0 && date < kLastOleDay) {
        double whole = std::trunc(date);
        int64_t ms = std::llround((date - whole) * kMsPerDay);
        if (ms >= kMsPerDay) {
            ms -= kMsPerDay;
            whole += 1;
        }
        if (whole < kLastOleDay)
            return FileTimeFromTicks(static_cast<uint64_t>(static_cast<int64_t>(whole) * kTicksPerDay +
                                                           ms * kTicksPerMs + kOleEpochTicks));
    }
    const DateTime dt = DecodeDateTime(date);  // rounds to the millisecond
    const auto days = EncodeDateTime({dt.year, dt.month, dt.day});
    if (!days)
        return std::nullopt;
    const int64_t ms_of_day = ((dt.hour * 60LL + dt.minute) * 60 + dt.second) * 1000 + dt.millisecond;
    const int64_t ticks =
        static_cast<int64_t>(*days) * kTicksPerDay + ms_of_day * kTicksPerMs + kOleEpochTicks;
    if (ticks < 0)
        return std::nullopt;
    return FileTimeFromTicks(static_cast<uint64_t>(ticks));
}

// Six in the morning on 1899-12-29 lies 18 hours before the epoch: the floor gives day -1, the
// rest is 21,600,000 ms or 0.25, and the result is -1.25.
DATE OleDateFromFileTime(const FILETIME& ft) {
    const int64_t since_ole = static_cast<int64_t>(FileTimeTicks(ft)) - kOleEpochTicks;
    const int64_t day = FloorDiv(since_ole, kTicksPerDay);
    const int64_t ms = (since_ole - day * kTicksPerDay + kTicksPerMs / 2) / kTicksPerMs;
    const double fraction = static_cast<double>(ms) / 86'400'000.0;
    // Before the epoch the fraction still counts forward from midnight.
    return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

FILETIME FileTimeToLocalFileTime(const FILETIME& utc) {
    const int64_t ticks = static_cast<int64_t>(FileTimeTicks(utc));
    const std::time_t secs = static_cast<std::time_t>(FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond));
    std::tm local{};
    localtime_r(&secs, &local);
    const int64_t shifted = ticks + static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond;
    return FileTimeFromTicks(static_cast<uint64_t>(shifted < 0 ? 0 : shifted));
}

FILETIME LocalFileTimeToFileTime(const FILETIME& local) {
    return LocalToUtc()(local);
}

FILETIME LocalOleDateToUtcFileTime(DATE local) {
    return LocalToUtc()(local);
}

FILETIME LocalToUtc::operator()(const FILETIME& local) {
    const int64_t ticks = static_cast<int64_t>(FileTimeTicks(local));
    const int64_t secs = FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
    const int64_t sub_second = ticks - kUnixEpochTicks - secs * kTicksPerSecond;
    if (!second_ || *second_ != secs) {
        // The offset in force at the reading taken as UTC, then at the moment that gives: two steps
        // find it across a change of summer time. Unlike mktime, localtime_r neither reloads the
        // zone on every call nor touches shared state, so threads may make stamps at once.
        const auto offset_at = [](int64_t utc) {
            const std::time_t at = static_cast<std::time_t>(utc);
            std::tm tm{};
            localtime_r(&at, &tm);
            return static_cast<int64_t>(tm.tm_gmtoff);
        };
        second_ = secs;
        offset_ = offset_at(secs - offset_at(secs));
    }
    const int64_t shifted = ((secs - offset_) * kTicksPerSecond) + sub_second + kUnixEpochTicks;
    return FileTimeFromTicks(static_cast<uint64_t>(shifted < 0 ? 0 : shifted));
}

FILETIME LocalToUtc::operator()(DATE local) {
    // Compared as bits: a NaN converts like any other date.
    if (date_ && std::bit_cast<uint64_t>(*date_) == std::bit_cast<uint64_t>(local))
        return utc_of_date_;
    const auto ft = FileTimeFromOleDate(local);
    utc_of_date_ = ft ? (*this)(*ft) : FILETIME{0, 0};
    date_ = local;
    return utc_of_date_;
}

}  // namespace platform
