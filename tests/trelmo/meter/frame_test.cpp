/*
 * Pins down the bytes of outgoing requests and the tests an answer goes through. A request is a
 * body of address, password and command, closed by a two-digit sum and a carriage return. An
 * answer first has its sum checked, then its echoed command character compared with the expected
 * one; on a mismatch one more answer is read through a callback. EchoTest supplies that callback,
 * counts its calls and collects the log lines.
 */
#include "trelmo/meter/frame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/trelmo/meter/recording_log.h"

namespace trelmo {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sum written out independently of ASCII_KS.
std::string Hex_Sum(const std::string& text) {
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    const char* digits = "0123456789ABCDEF";
    // Only the low byte is kept: FF and 01 add up to 100 hex, which gives "00".
    return {digits[(sum >> 4) & 0xF], digits[sum & 0xF]};
}

TSET4TM Meter(std::string address, std::string password) {
    TSET4TM meter;
    meter.Adress_SEB_2 = std::move(address);
    meter.Password = std::move(password);
    return meter;
}

TEST(FrameTest, SumIsTwoUpperCaseDigitsModulo256) {
    EXPECT_EQ(ASCII_KS(""), "00");
    EXPECT_EQ(ASCII_KS("\x05\x05"), "0A");
    EXPECT_EQ(ASCII_KS("\xFF\x01"), "00");
    EXPECT_EQ(ASCII_KS("~~"), "FC");
    EXPECT_EQ(Close_Frame("~001M"), "~001M" + Hex_Sum("~001M") + "\r");
}

TEST(FrameTest, PsumRequest) {
    TSET4TMParams psum;
    psum.KodKomandi = "=";
    psum.Simvol_podKomandi = "M";
    const std::string request = Parameter_Request(Meter("001", "12345"), psum);
    const std::string body = "#00112345=M";
    ASSERT_EQ(body.size(), 11u);
    EXPECT_EQ(request, body + Hex_Sum(body) + "\r");
}

TEST(FrameTest, FixedRequests) {
    const TSET4TM meter = Meter("   ", "     ");
    EXPECT_EQ(Link_Check_Request(meter), Close_Frame("#        R"));
    // The record number is padded to four digits, so 1 goes out as 0001, and a blank address and
    // password keep their full width.
    EXPECT_EQ(Profile_Record_Request(meter, 1), Close_Frame("#        ?0001"));
    EXPECT_EQ(Profile_Record_Request(meter, 2976), Close_Frame("#        ?2976"));
}

TEST(FrameTest, CyrillicAddressAndPasswordGoOutAsCodePageBytes) {
    const std::string request = Link_Check_Request(Meter("А1 ", "парол"));
    // The literal is split after \xC0 because a hex escape takes in every hex digit that follows,
    // and the 1 of the address would become part of it.
    EXPECT_EQ(request, Close_Frame("#\xC0"
                                   "1 \xEF\xE0\xF0\xEE\xEB"
                                   "R"));
    // 1 + 3 + 5 + 1 + 2 + 1 bytes; in UTF-8 the six Cyrillic letters would take two bytes each and
    // make it 19.
    EXPECT_EQ(request.size(), 13u);
}

TEST(FrameTest, CheckKs) {
    const std::string good = Close_Frame("~001M01238");
    // The codes before the sum add up to 602, or 25A hex, whose low byte is 5A.
    ASSERT_EQ(good.substr(good.size() - 3), "5A\r");
    EXPECT_TRUE(Check_KS(good));
    EXPECT_TRUE(Check_KS("00\r"));

    EXPECT_FALSE(Check_KS("~001M012385a\r"));

    EXPECT_FALSE(Check_KS(good.substr(0, good.size() - 1)));  // no carriage return
    EXPECT_FALSE(Check_KS(good + "\r"));
    EXPECT_FALSE(Check_KS("0\r"));
    EXPECT_FALSE(Check_KS(""));
}

TEST(FrameTest, FrameTextReadsBytesAsTheCodePage) {
    EXPECT_EQ(Frame_Text("~001\xCE"), "~001О");
}

TEST(FrameTest, BadSumIsLoggedOnlyForANonEmptyAnswer) {
    RecordingLog log;
    EXPECT_FALSE(Check_Answer("", log).sum_ok);
    EXPECT_THAT(log.lines, IsEmpty());
    // The last two zeros are read as the sum, while "~001M00" adds up to BC.
    EXPECT_FALSE(Check_Answer("~001M0000\r", log).sum_ok);
    EXPECT_THAT(log.lines, ElementsAre(" Ошибка контрольной суммы "));
    EXPECT_TRUE(Check_Answer(Close_Frame("~001M"), log).sum_ok);
    EXPECT_EQ(log.lines.size(), 1u);
}

class EchoTest : public ::testing::Test {
  protected:
    std::optional<CheckedAnswer> Echo(const std::string& answer, const std::string& expected,
                                      std::string second = "") {
        return Apply_Echo_Test(
            {answer, Check_KS(answer)}, expected,
            [&, second] {
                ++reads;
                return second;
            },
            log);
    }
    RecordingLog log;
    int reads = 0;
};

TEST_F(EchoTest, MatchingNotCheckedOrNIsAcceptedWithoutAnotherRead) {
    const std::string m = Close_Frame("~001M01234");
    EXPECT_EQ(Echo(m, "M")->text, m);
    EXPECT_EQ(Echo(m, "")->text, m);
    const std::string n = Close_Frame("~001N");
    EXPECT_EQ(Echo(n, "M")->text, n);
    // Only the first character of a two-character command is echoed.
    EXPECT_EQ(Echo(Close_Frame("~0013"), "36")->text, Close_Frame("~0013"));
    EXPECT_EQ(reads, 0);
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(EchoTest, MismatchTakesTheNextAnswerWithoutTestingItsEcho) {
    const std::string second = Close_Frame("~001X01234");
    const auto result = Echo(Close_Frame("~001I00100"), "M", second);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, second);
    EXPECT_TRUE(result->sum_ok);
    EXPECT_EQ(reads, 1);
    EXPECT_THAT(log.lines, ElementsAre(" Принят не тот ответ I. должен быть M"));
}

// A failed sum does not discard the second answer: the result is present with sum_ok false, so a
// caller has to look at both.
TEST_F(EchoTest, MismatchWithABadSecondSumKeepsItButReportsTheSum) {
    const auto result = Echo(Close_Frame("~001I00100"), "M", "~001M01234ZZ\r");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->sum_ok);
    EXPECT_THAT(log.lines,
                ElementsAre(" Принят не тот ответ I. должен быть M", " Ошибка контрольной суммы "));
}

TEST_F(EchoTest, MismatchFailsWhenTheNextAnswerIsShortOrMissing) {
    for (const std::string& second : {std::string(), std::string("~0\r")}) {
        log.lines.clear();
        EXPECT_FALSE(Echo(Close_Frame("~001I00100"), "M", second));
        EXPECT_EQ(log.lines.front(), " Принят не тот ответ I. должен быть M");
        EXPECT_EQ(log.lines.back(), " Length(sr) < 5 ");
    }
    // One read for each of the two rounds: a short second answer is not followed by a third read.
    EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace trelmo
