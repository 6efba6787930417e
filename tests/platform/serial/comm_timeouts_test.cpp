/*
 * Checks how Windows-style serial time-outs and a transfer length become wait limits. A read gets
 * a total and an interval limit, a write a single one. An absent limit means waiting without end,
 * while a limit of zero means not waiting.
 */
#include "platform/serial/comm_timeouts.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;
using Limit = std::optional<milliseconds>;

TEST(CommTimeouts, ReadLimitsFollowTheWindowsRules) {
    struct Case {
        const char* name;
        CommTimeouts timeouts;
        std::size_t size;
        Limit total;
        Limit interval;
    };
    // The total is multiplier times length plus constant: 10 * 4 + 5 = 45 ms, or 2 * 10 + 100 =
    // 120 ms. The last case comes to about 1.76e13 ms, far past 32 bits, so the product needs a
    // wider type.
    const Case cases[] = {
        {"all zero waits for the whole length", {0, 0, 0}, 2048, {}, {}},
        {"meter exchange at 9600 Bd", {22, 0, 133}, 2048, milliseconds(133), milliseconds(22)},
        {"fixed total without interval", {0, 0, 700}, 2048, milliseconds(700), {}},
        {"multiplier counts the asked length", {0, 10, 5}, 4, milliseconds(45), {}},
        {"interval alone waits for the first byte", {50, 0, 0}, 16, {}, milliseconds(50)},
        {"MAXDWORD interval, zero totals: return at once", {kMaxDword, 0, 0}, 16, milliseconds(0), {}},
        {"MAXDWORD interval and multiplier: first bytes end it",
         {kMaxDword, kMaxDword, 100},
         16,
         milliseconds(100),
         milliseconds(0)},
        {"MAXDWORD interval, plain multiplier", {kMaxDword, 2, 100}, 10, milliseconds(120), milliseconds(0)},
        {"MAXDWORD interval and constant: no timer", {kMaxDword, 0, kMaxDword}, 16, {}, {}},
        {"large values do not wrap",
         {0, kMaxDword, kMaxDword},
         4096,
         milliseconds(4096ull * kMaxDword + kMaxDword),
         {}},
    };
    for (const Case& c : cases) {
        const ReadLimits limits = ReadLimitsFor(c.timeouts, c.size);
        EXPECT_EQ(limits.total, c.total) << c.name;
        EXPECT_EQ(limits.interval, c.interval) << c.name;
    }
}

TEST(CommTimeouts, WriteLimitIsMultiplierTimesLengthPlusConstant) {
    EXPECT_EQ(WriteLimitFor({0, 0, 0, 1000, 1000}, 5), milliseconds(6000));
    EXPECT_EQ(WriteLimitFor({0, 0, 0, 0, 200}, 5), milliseconds(200));
    // The last two fields are the write ones. With both at zero there is no limit, whatever the
    // read fields hold.
    EXPECT_EQ(WriteLimitFor({22, 0, 133, 0, 0}, 5), std::nullopt);
}

}  // namespace
}  // namespace platform
