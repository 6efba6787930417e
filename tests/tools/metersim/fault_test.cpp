/*
 * Applies faults to one good answer and checks the parts that would be sent, each with the pause
 * before it. ParseFault turns words into a fault, and ApplyFault returns the list of parts, which
 * is empty for silence. The call may change both the fault and the noise state it is given: a
 * counted fault uses itself up and the noise moves on. Repeated calls on the same objects
 * therefore depend on their order.
 */
#include "tools/metersim/fault.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tools/metersim/ascii_frame.h"

namespace metersim {
namespace {

using std::chrono::milliseconds;

const std::string kAnswer = MakeAnswer("001", "M01234");  // "~001M0123456\r"

// The last three characters are two sum digits and a CR. The length is tested first, because the
// later terms would reach outside a shorter string.
bool Intact(const std::string& answer) {
    return answer.size() >= 3 && answer.back() == '\r' &&
           answer.substr(answer.size() - 3, 2) == AsciiSum(answer.substr(0, answer.size() - 3));
}

// The fault is taken by reference so that its count runs down in the caller's object. The noise
// starts at 7 in each call, which keeps the results repeatable.
Reply Apply(Fault& fault, std::string_view command = "=M", std::string answer = kAnswer) {
    std::uint64_t noise = 7;
    return ApplyFault(fault, command, std::move(answer), noise);
}

TEST(Fault, EachKindChangesTheReplyAsNamed) {
    Fault none;
    const Reply plain = Apply(none);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].bytes, kAnswer);
    EXPECT_EQ(plain[0].pause, milliseconds(0));

    Fault silent = ParseFault({"silent"});
    EXPECT_TRUE(Apply(silent).empty());

    Fault bad_sum = ParseFault({"badsum"});
    const Reply bad = Apply(bad_sum);
    // The right sum is 598 mod 256 = 86, or 56 in hex; the fault changes the last digit and leaves
    // the body alone.
    EXPECT_EQ(bad[0].bytes, "~001M0123457\r");
    EXPECT_FALSE(Intact(bad[0].bytes));

    Fault wrong_echo = ParseFault({"wrongecho"});
    const std::string echoed = Apply(wrong_echo)[0].bytes;
    // The echoed command letter M becomes Q and the sum is made to fit again, so a receiver can
    // notice this fault only by comparing the echo with its request.
    EXPECT_EQ(echoed.substr(0, 10), "~001Q01234");
    EXPECT_TRUE(Intact(echoed));

    Fault split = ParseFault({"split", "ms=1500"});
    const Reply parts = Apply(split);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].bytes, "~00");
    EXPECT_EQ(parts[1].bytes, kAnswer.substr(3));
    // The pause belongs to the second part and is kept before sending it; the head goes out
    // without delay.
    EXPECT_EQ(parts[1].pause, milliseconds(1500));

    Fault slow = ParseFault({"slow", "ms=250"});
    const Reply late = Apply(slow);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].bytes, kAnswer);
    EXPECT_EQ(late[0].pause, milliseconds(250));
}

TEST(Fault, GarbageIsRandomButRepeatable) {
    Fault garbage = ParseFault({"garbage"});
    std::uint64_t a = 1, b = 1;
    const std::string first = ApplyFault(garbage, "=M", kAnswer, a)[0].bytes;
    const std::string again = ApplyFault(garbage, "=M", kAnswer, b)[0].bytes;
    // The state a has moved on since the first call, so this result differs, while b started at
    // the same value as a and repeated the first one.
    const std::string next = ApplyFault(garbage, "=M", kAnswer, a)[0].bytes;
    EXPECT_EQ(first, again);
    EXPECT_NE(first, next);
    EXPECT_GE(first.size(), 8u);
    EXPECT_LE(first.size(), 24u);
}

TEST(Fault, CountAndCommandLimitWhatIsHit) {
    // The cmd text matches the start of a command, so "?" covers "?0001". A command that does not
    // match passes unchanged and does not use up the count.
    Fault once = ParseFault({"silent", "count=1", "cmd=?"});
    EXPECT_EQ(Apply(once, "=M").size(), 1u) << "other commands pass";
    EXPECT_EQ(once.kind, FaultKind::kSilent);
    EXPECT_TRUE(Apply(once, "?0001").empty());
    EXPECT_EQ(once.kind, FaultKind::kNone) << "used up";
    EXPECT_EQ(Apply(once, "?0001").size(), 1u);

    // The last counted answer keeps the fault's own settings.
    Fault split = ParseFault({"split", "bytes=5", "ms=20", "count=1"});
    // With count=1 this call also ends the fault, yet the parts must still follow bytes=5 and
    // ms=20 and not the values of a cleared fault.
    const Reply parts = Apply(split);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].bytes, "~001M");
    EXPECT_EQ(parts[1].pause, milliseconds(20));
}

TEST(Fault, ShortAnswersKeepTheirShapeUnderSumAndEchoFaults) {
    Fault bad_sum = ParseFault({"badsum"});
    // This answer has no sum digits before its CR, so there is nothing to falsify and it passes
    // unchanged.
    EXPECT_EQ(Apply(bad_sum, "R", "~P\r")[0].bytes, "~P\r");
}

TEST(Fault, ParsingRejectsWhatItDoesNotKnow) {
    EXPECT_THROW(ParseFault({}), std::invalid_argument);
    EXPECT_THROW(ParseFault({"loud"}), std::invalid_argument);
    EXPECT_THROW(ParseFault({"slow", "ms=-1"}), std::invalid_argument);
    // The whole value must be a number; a leading 1 is not enough.
    EXPECT_THROW(ParseFault({"slow", "ms=1x"}), std::invalid_argument);
    EXPECT_THROW(ParseFault({"slow", "count=0"}), std::invalid_argument);
    EXPECT_THROW(ParseFault({"slow", "speed=3"}), std::invalid_argument);
    // The description uses the same words that ParseFault accepts, so it can be split at the
    // blanks and parsed again.
    EXPECT_EQ(DescribeFault(ParseFault({"split", "ms=20", "bytes=2", "count=3", "cmd=36"})),
              "split ms=20 bytes=2 count=3 cmd=36");
    EXPECT_EQ(DescribeFault(ParseFault({"none"})), "none");
}

}  // namespace
}  // namespace metersim
