/*
 * Computes when a read must stop from two optional limits: a total counted from the start, and an
 * interval counted from the last bytes. Each case builds a ReadDeadline, may report bytes once,
 * and then asks Next for the nearer moment, which is empty when no limit applies yet.
 */
#include "platform/fdwait/read_deadline.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;

TEST(ReadDeadline, EarlierLimitWinsAndIntervalStartsWithFirstByte) {
    // A fixed start makes the results exact, with no real clock involved.
    const Clock::time_point start{};
    struct Case {
        const char* name;
        ReadLimits limits;
        std::optional<milliseconds> byte_at;  // when the last byte came, if any
        std::optional<milliseconds> expected;
    };
    // With limits 133 and 22, a byte at 10 gives 10 + 22 = 32, which comes before 133; a byte at
    // 120 gives 142, so the total of 133 wins.
    const Case cases[] = {
        {"no limits", {}, milliseconds(5), std::nullopt},
        {"total only", {milliseconds(100), {}}, std::nullopt, milliseconds(100)},
        {"interval waits for the first byte", {{}, milliseconds(20)}, std::nullopt, std::nullopt},
        {"interval after a byte", {{}, milliseconds(20)}, milliseconds(30), milliseconds(50)},
        {"interval before total", {milliseconds(133), milliseconds(22)}, milliseconds(10), milliseconds(32)},
        {"total before interval",
         {milliseconds(133), milliseconds(22)},
         milliseconds(120),
         milliseconds(133)},
        {"zero interval ends right after bytes",
         {milliseconds(500), milliseconds(0)},
         milliseconds(7),
         milliseconds(7)},
    };
    for (const Case& c : cases) {
        ReadDeadline deadline(c.limits, start);
        if (c.byte_at) {
            deadline.BytesArrived(start + *c.byte_at);
        }
        const Deadline next = deadline.Next();
        // This must stop the test on a mismatch, since the expected value is dereferenced below.
        ASSERT_EQ(next.has_value(), c.expected.has_value()) << c.name;
        if (next) {
            EXPECT_EQ(*next - start, *c.expected) << c.name;
        }
    }
}

}  // namespace
}  // namespace platform
