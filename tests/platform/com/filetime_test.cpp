#include "platform/com/filetime.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "platform/datetime/ole_date.h"

namespace platform {
namespace {

constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kTicksPerDay = 86400 * kTicksPerSecond;
// 1899-12-30, the OLE epoch, counted from 1601-01-01.
constexpr uint64_t kOleEpochTicks = 109'205 * kTicksPerDay;

// Runs a test in a fixed time zone (POSIX rules, so no zone database is needed).
class InZone {
  public:
    explicit InZone(const char* tz) {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        if (const char* old = getenv("TZ"))
            saved_ = old;
        setenv("TZ", tz, 1);
        // The C library takes up the new TZ here; the destructor needs the same call after
        // restoring.
        tzset();
    }
    ~InZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    // Empty when TZ was not set, so the destructor removes the variable instead of leaving it
    // blank.
    std::optional<std::string> saved_;
};

// The result is dereferenced unchecked, so the parts must form a date EncodeDateTime accepts.
double Ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return *EncodeDateTime({y, mo, d, h, mi, s, ms});
}

uint64_t Ticks(double ole) {
    return FileTimeTicks(*FileTimeFromOleDate(ole));
}

TEST(FileTime, OleDatesWithoutZone) {
    EXPECT_EQ(Ticks(0.0), kOleEpochTicks);
    EXPECT_EQ(Ticks(1.5), kOleEpochTicks + kTicksPerDay * 3 / 2);
    EXPECT_EQ(Ticks(-1.25), kOleEpochTicks - kTicksPerDay + kTicksPerDay / 4);  // 1899-12-29 06:00
    EXPECT_EQ(Ticks(Ole(1970, 1, 1)), 11'644'473'600ULL * kTicksPerSecond);
    EXPECT_EQ(Ticks(Ole(1601, 1, 1)), 0u);
    EXPECT_FALSE(FileTimeFromOleDate(Ole(1600, 12, 31, 23, 59, 59)).has_value());
    EXPECT_EQ(Ticks(1.99999999999), kOleEpochTicks + 2 * kTicksPerDay);  // rounds to the next midnight
    EXPECT_EQ(Ticks(Ole(9999, 12, 31, 23, 59, 59, 999)), Ticks(Ole(9999, 12, 31)) + kTicksPerDay - 10'000);
    EXPECT_FALSE(FileTimeFromOleDate(Ole(9999, 12, 31) + 0.9999999999).has_value());  // year 10000

    for (double ole : {0.0, 1.5, -1.25, Ole(2024, 2, 29, 23, 59, 59, 999), Ole(1601, 1, 1, 0, 0, 0, 1)})
        EXPECT_DOUBLE_EQ(OleDateFromFileTime(*FileTimeFromOleDate(ole)), ole) << ole;
}

TEST(FileTime, ClockReadings) {
    const auto tp = std::chrono::system_clock::from_time_t(1'700'000'000) + std::chrono::microseconds(123456);
    const FILETIME ft = FileTimeFromTimePoint(tp);
    // 123456 microseconds are 1,234,560 ticks; the first number is the seconds from 1601 to 1970.
    EXPECT_EQ(FileTimeTicks(ft), (11'644'473'600ULL + 1'700'000'000ULL) * kTicksPerSecond + 1'234'560);
    EXPECT_EQ(TimePointFromFileTime(ft), tp);
    EXPECT_EQ(FileTimeFromTicks(FileTimeTicks(ft)), ft);

    const uint64_t before = FileTimeTicks(FileTimeFromTimePoint(std::chrono::system_clock::now()));
    const uint64_t now = FileTimeTicks(CoFileTimeNow());
    EXPECT_GE(now, before);
    EXPECT_LT(now - before, 60 * kTicksPerSecond);
}

TEST(FileTime, LocalAndUtcFollowTheZoneInForce) {
    // POSIX offsets are positive west of Greenwich, so CET-1 means UTC+1. Summer time runs from
    // the last Sunday of March to the last Sunday of October.
    InZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        double local;
        double utc;
    };
    const Case cases[] = {
        {Ole(2024, 1, 15, 12), Ole(2024, 1, 15, 11)},         // winter, +1
        {Ole(2024, 7, 15, 12), Ole(2024, 7, 15, 10)},         // summer, +2
        {Ole(2024, 1, 1, 0, 30), Ole(2023, 12, 31, 23, 30)},  // across the year
    };
    for (const auto& c : cases) {
        const FILETIME utc = *FileTimeFromOleDate(c.utc);
        EXPECT_EQ(LocalFileTimeToFileTime(*FileTimeFromOleDate(c.local)), utc) << c.local;
        EXPECT_EQ(LocalOleDateToUtcFileTime(c.local), utc) << c.local;
        EXPECT_EQ(FileTimeToLocalFileTime(utc), *FileTimeFromOleDate(c.local)) << c.local;
    }
}

// Stamps across the changes of summer time, from the zone database: a time the clock skipped
// takes the offset in force before the change, a time it ran twice the one after.
TEST(FileTime, StampsAcrossSummerTimeChanges) {
    struct Case {
        const char* zone;
        double local;
        double utc;
    };
    const Case cases[] = {
        {"Europe/Berlin", Ole(2024, 3, 31, 1, 59, 59), Ole(2024, 3, 31, 0, 59, 59)},
        {"Europe/Berlin", Ole(2024, 3, 31, 2, 0, 0), Ole(2024, 3, 31, 1, 0, 0)},  // skipped
        {"Europe/Berlin", Ole(2024, 3, 31, 2, 30, 0), Ole(2024, 3, 31, 1, 30, 0)},
        {"Europe/Berlin", Ole(2024, 3, 31, 3, 0, 0), Ole(2024, 3, 31, 1, 0, 0)},
        {"Europe/Berlin", Ole(2024, 10, 27, 1, 59, 59), Ole(2024, 10, 26, 23, 59, 59)},
        {"Europe/Berlin", Ole(2024, 10, 27, 2, 30, 0), Ole(2024, 10, 27, 1, 30, 0)},  // twice
        {"Europe/Berlin", Ole(2024, 10, 27, 3, 0, 0), Ole(2024, 10, 27, 2, 0, 0)},
        {"Europe/Moscow", Ole(2011, 3, 27, 1, 59, 59, 500), Ole(2011, 3, 26, 22, 59, 59, 500)},
        {"Europe/Moscow", Ole(2011, 3, 27, 3, 0, 0), Ole(2011, 3, 26, 23, 0, 0)},
        {"Europe/Moscow", Ole(2014, 10, 26, 1, 30, 0), Ole(2014, 10, 25, 22, 30, 0)},
        {"Europe/Moscow", Ole(2014, 10, 26, 2, 0, 0), Ole(2014, 10, 25, 23, 0, 0)},
    };
    for (const auto& c : cases) {
        InZone zone(c.zone);
        EXPECT_EQ(LocalOleDateToUtcFileTime(c.local), *FileTimeFromOleDate(c.utc))
            << c.zone << " " << c.local;
    }
}

// One converter kept over a run of stamps gives what a fresh conversion of each gives, second by
// second across a change and within a second on both sides of it.

// One converter kept over a run of stamps gives what a fresh conversion of each gives, second by
// second across a change and within a second on both sides of it.
TEST(FileTime, KeptConverterMatchesFreshConversions) {
    InZone zone("Europe/Berlin");
    for (const double start : {Ole(2024, 3, 31, 1, 58), Ole(2024, 10, 27, 1, 58), Ole(2024, 10, 27, 2, 58)}) {
        LocalToUtc kept;
        for (int ms = 0; ms < 4 * 60 * 1000; ms += 250) {
            const double local = start + ms / 86'400'000.0;
            ASSERT_EQ(kept(local), LocalOleDateToUtcFileTime(local)) << start << " +" << ms << " ms";
        }
    }
}

TEST(FileTime, SubSecondTicksSurviveZoneChange) {
    InZone zone("MSK-3");
    // The extra 0.1234567 s is added as ticks because a present-day OLE date, a double counting
    // days, cannot hold single ticks.
    const FILETIME local = FileTimeFromTicks(Ticks(Ole(2024, 3, 5, 7, 8, 9)) + 1234567);
    const FILETIME utc = LocalFileTimeToFileTime(local);
    EXPECT_EQ(FileTimeTicks(local) - FileTimeTicks(utc), 3 * 3600 * kTicksPerSecond);
    EXPECT_EQ(FileTimeToLocalFileTime(utc), local);
}

TEST(FileTime, ServerStartTimeZeroIsTheEpochInUtc) {
    // A status before any data went out reports date 0, local time, as a UTC file time.
    InZone zone("MSK-3");
    EXPECT_EQ(FileTimeTicks(LocalOleDateToUtcFileTime(0.0)), kOleEpochTicks - 3 * 3600 * kTicksPerSecond);
    // The year 1500 lies before the first FILETIME, and this call reports that as zero ticks
    // rather than as an empty optional.
    EXPECT_EQ(FileTimeTicks(LocalOleDateToUtcFileTime(Ole(1500, 1, 1))), 0u);
}

}  // namespace
}  // namespace platform
