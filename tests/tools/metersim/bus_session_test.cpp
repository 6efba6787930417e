/*
 * Feeds request bytes to a bus session at invented moments and checks when the answers fall due
 * and in what pieces. Receive takes bytes with their arrival time, NextDue tells the next moment
 * something is ready, and TakeDue hands over what is due by a given moment. No test sleeps or
 * looks at the real clock, so limits can be checked to the nanosecond. Expected answers come from
 * the same meters that the session asks.
 */
#include "tools/metersim/bus_session.h"

#include <gtest/gtest.h>

#include "tools/metersim/ascii_frame.h"
#include "tools/metersim/civil_time.h"

namespace metersim {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// 9600 Bd, ten bits a byte.
constexpr nanoseconds kByte(10'000'000'000LL / 9600);

// Two meters share one line at 9600 Bd. The clock's source returns a constant, so an answer worked
// out by the test and the one produced by the session belong to the same simulated second and
// compare equal.
class BusSessionTest : public ::testing::Test {
  protected:
    BusSessionTest() : bus_(9600), clock_([] { return *ParseCivil("2024-03-15T10:00:00"); }) {
        bus_.Add({"001", "00000", 1});
        bus_.Add({"002", "00000", 2});
    }

    std::string Request(std::string_view address, std::string_view command) {
        return MakeRequest(address, "00000", command);
    }
    std::string Answer(std::string_view address, std::string_view command) {
        // Index 0 is the meter added first, 001; any other address is taken to be 002. The meter
        // is read directly, so a fault set on the station does not touch the expected bytes.
        return MakeAnswer(address,
                          bus_.Stations()[address == "001" ? 0 : 1].meter->Read(command, clock_.Now()).body);
    }

    Bus bus_;
    SimClock clock_;
    // Fixed start that the other moments are counted from.
    const SteadyTime t0_{};
};

TEST_F(BusSessionTest, OnlyTheAddressedMeterAnswers) {
    BusSession session(bus_, clock_, Delivery::kPerPart);
    session.Receive(Request("003", "R"), t0_);
    EXPECT_FALSE(session.NextDue());
    std::string damaged = Request("001", "R");
    damaged[5] = 'x';
    session.Receive(damaged, t0_);
    EXPECT_FALSE(session.NextDue()) << "a request with a wrong sum gets no answer";
    session.Receive(Request("002", "R"), t0_);
    EXPECT_EQ(session.TakeDue(t0_ + milliseconds(1000)), Answer("002", "R"));
}

TEST_F(BusSessionTest, SerialLineDeliversByteByByteAfterTheRequestCrossedTheWire) {
    BusSession session(bus_, clock_, Delivery::kPerByte);
    const std::string request = Request("001", "=M");
    const std::string answer = Answer("001", "=M");
    session.Receive(request, t0_);
    // The request #00100000=M2E with its CR is 14 bytes, so the first answer byte is through after
    // 15 byte times, 15 * 1041666 ns or about 15.6 ms.
    const SteadyTime first = t0_ + kByte * static_cast<long long>(request.size() + 1);
    EXPECT_EQ(session.NextDue(), first);
    EXPECT_EQ(session.TakeDue(first - nanoseconds(1)), "");
    EXPECT_EQ(session.TakeDue(first), answer.substr(0, 1));
    // One more byte falls due per byte time, so two byte times later bytes 2 and 3 are ready. The
    // call after it asks far too late on purpose and gets the whole rest at once.
    EXPECT_EQ(session.TakeDue(first + kByte * 2), answer.substr(1, 2));
    EXPECT_EQ(session.TakeDue(first + kByte * 100), answer.substr(3));
    EXPECT_FALSE(session.NextDue());
}

TEST_F(BusSessionTest, ConverterDeliversEachAnswerWhole) {
    BusSession session(bus_, clock_, Delivery::kPerPart);
    const std::string request = Request("001", "37");
    const std::string answer = Answer("001", "37");
    session.Receive(request, t0_);
    // A part is due when its last byte has crossed the line, so the wait covers the full request
    // and the full answer; one nanosecond earlier there is nothing to take.
    const SteadyTime through = t0_ + kByte * static_cast<long long>(request.size() + answer.size());
    EXPECT_EQ(session.TakeDue(through - nanoseconds(1)), "");
    EXPECT_EQ(session.TakeDue(through), answer);
}

TEST_F(BusSessionTest, RequestsAreCollectedAcrossReadsAndNoiseIsSkipped) {
    BusSession session(bus_, clock_, Delivery::kPerPart);
    const std::string request = Request("001", "R");
    // The noise ends without a CR, directly in front of the request, so the start of a request has
    // to be found inside the collected bytes and not just after the previous CR.
    session.Receive("\x7F\r~garbage", t0_);
    session.Receive(request.substr(0, 5), t0_);
    EXPECT_FALSE(session.NextDue());
    session.Receive(request.substr(5), t0_);
    EXPECT_EQ(session.TakeDue(t0_ + milliseconds(100)), Answer("001", "R"));
    // A run without CR longer than any request is dropped; the next request still works.
    session.Receive("#" + std::string(40, 'x'), t0_);
    session.Receive(request, t0_);
    EXPECT_EQ(session.TakeDue(t0_ + milliseconds(200)), Answer("001", "R"));
}

TEST_F(BusSessionTest, AnswersQueueBehindEachOtherOnTheLine) {
    BusSession session(bus_, clock_, Delivery::kPerPart);
    const std::string first = Answer("001", "36");
    const std::string second = Answer("002", "R");
    session.Receive(Request("001", "36") + Request("002", "R"), t0_);
    const SteadyTime first_through =
        t0_ + kByte * static_cast<long long>(Request("001", "36").size() + first.size());
    EXPECT_EQ(session.TakeDue(first_through), first);
    // The second answer starts when the first is through and adds just its own length. Its request
    // came in the same read and costs no further wait.
    EXPECT_EQ(session.TakeDue(first_through + kByte * static_cast<long long>(second.size() - 1)), "");
    EXPECT_EQ(session.TakeDue(first_through + kByte * static_cast<long long>(second.size())), second);
}

TEST_F(BusSessionTest, SplitAnswerArrivesInTwoPacketsWithThePauseBetween) {
    bus_.Stations()[0].fault = ParseFault({"split", "ms=700"});
    BusSession session(bus_, clock_, Delivery::kPerPart);
    const std::string request = Request("001", "R");
    const std::string answer = Answer("001", "R");
    session.Receive(request, t0_);
    // The split comes after 3 bytes when the fault names no other number. The 700 ms pause starts
    // once these have crossed the line, and the byte times of the rest are added to it.
    const SteadyTime head = t0_ + kByte * static_cast<long long>(request.size() + 3);
    EXPECT_EQ(session.TakeDue(head), answer.substr(0, 3));
    const SteadyTime rest = head + milliseconds(700) + kByte * static_cast<long long>(answer.size() - 3);
    EXPECT_EQ(session.TakeDue(rest - nanoseconds(1)), "");
    EXPECT_EQ(session.TakeDue(rest), answer.substr(3));
}

TEST_F(BusSessionTest, WithoutPacingAnswersAreDueAtOnce) {
    // A speed of 0 turns pacing off, so even delivery by single bytes makes the whole answer due
    // at the moment of the request.
    Bus fast(0);
    fast.Add({"001", "00000", 1});
    BusSession session(fast, clock_, Delivery::kPerByte);
    session.Receive(Request("001", "R"), t0_);
    // The expected answer is read at second 0, not at the clock's time, so this comparison needs
    // an answer to R that does not change with time.
    EXPECT_EQ(session.TakeDue(t0_), MakeAnswer("001", fast.Stations()[0].meter->Read("R", 0).body));
}

TEST_F(BusSessionTest, ResetForgetsHalfRequestsAndPendingAnswers) {
    BusSession session(bus_, clock_, Delivery::kPerPart);
    const std::string request = Request("001", "R");
    session.Receive(request, t0_);
    session.Receive(request.substr(0, 6), t0_);
    session.Reset();
    EXPECT_FALSE(session.NextDue());
    // Had the first six bytes survived the reset, this tail would complete a good request and an
    // answer would be due.
    session.Receive(request.substr(6), t0_);
    EXPECT_FALSE(session.NextDue());
}

}  // namespace
}  // namespace metersim
