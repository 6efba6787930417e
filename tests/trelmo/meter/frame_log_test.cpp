/*
 * Checks how meter exchanges are turned into log text and when a received answer counts as
 * complete. Requests pass through password masking before they are rendered as hex and text, while
 * answers are rendered byte for byte. The log file test adds a fake clock and a temporary
 * directory to see when the file appears and how its lines are stamped, encoded and ended.
 */
#include "trelmo/meter/frame_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"
#include "tests/trelmo/meter/fake_clock.h"
#include "trelmo/meter/answer_frame_end.h"
#include "trelmo/meter/exchange_log_file.h"
#include "trelmo/meter/frame.h"

namespace trelmo {
namespace {

TEST(FrameLogTest, HexIsTwoUpperCaseDigitsAndABlankPerByte) {
    EXPECT_EQ(Hex_Str(""), "");
    // The length 4 is given because the literal holds a zero byte, at which a plain C string would
    // end after one character.
    EXPECT_EQ(Hex_Str(std::string("~\x00\xAB\r", 4)), "7E 00 AB 0D ");
}

TEST(FrameLogTest, SentRequestHidesThePasswordAndTheSumOverIt) {
    TSET4TM meter;
    meter.Adress_SEB_2 = "001";
    meter.Password = "12345";
    const std::string request = Link_Check_Request(meter);
    ASSERT_EQ(request, "#00112345R05\r");
    // The mask has the length of the request, 13 characters, so the command and carriage return
    // keep their places. The sum is hidden too because it is computed over the password.
    const std::string masked = "#001*****R**\r";

    EXPECT_EQ(Mask_Password(request), masked);
    EXPECT_EQ(Sent_Frame_Line(request), " -> " + Hex_Str(masked) + "  " + masked);
    EXPECT_NE(Sent_Frame_Line(request).find("2A 2A 2A 2A 2A 52 2A 2A 0D "), std::string::npos);
    EXPECT_EQ(Sent_Frame_Line(request).find("12345"), std::string::npos);
    EXPECT_EQ(Sent_Frame_Line(request).find("31 32 33 34 35"), std::string::npos);
    EXPECT_EQ(Sent_Frame_Line(request).find("30 35 0D"), std::string::npos)
        << "the sum gives the password away";

    // Short and odd frames matter because masking goes by position: five characters after the
    // address, then the last two before any carriage return.
    const struct {
        const char* frame;
        const char* masked;
    } cases[] = {
        {"#00112345=M2F\r", "#001*****=M**\r"},     // a parameter request
        {"#00112345?0001D4\r", "#001*****?0001**\r"},  // a profile record request
        {"#00112345R05", "#001*****R**"},             // no carriage return: the last two are the sum
        {"#00112", "#001**"},                         // cut off inside the password
        {"#00112345\r", "#001*****\r"},              // nothing after the password
        {"~00112345", "~00112345"},                   // answers are left alone
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mask_Password(c.frame), c.masked) << c.frame;
}

TEST(FrameLogTest, ReceivedAnswerLineShowsTheBytesAsTheyCame) {
    EXPECT_EQ(Received_Answer_Line(""), " <-   ");
    // Byte C0 is the Cyrillic capital A in CP1251, so the text half is converted while the hex
    // half keeps the raw byte.
    EXPECT_EQ(Received_Answer_Line("~\xC0"), " <- 7E C0   ~А");
}

TEST(FrameLogTest, LogFileIsMadeByItsFirstLineInCp1251) {
    testsupport::TempDir dir;
    FakeClock clock(*platform::EncodeDateTime({2024, 3, 5, 9, 7, 3, 0}));
    ExchangeLogFile log(3, dir.path());
    EXPECT_EQ(log.Path(), dir.File("Thread3.txt"));
    EXPECT_FALSE(std::filesystem::exists(log.Path()));

    // The stamped call puts the clock's time in front; the direct call writes its line without a
    // time.
    Write_Stamped_Line(log, clock, " Start Thread ");
    log.Write_Log_Line(" начало пакета не то ");
    EXPECT_EQ(dir.Read("Thread3.txt"),
              "09:07:03 Start Thread \r\n \xED\xE0\xF7\xE0\xEB\xEE \xEF\xE0\xEA\xE5\xF2\xE0 "
              "\xED\xE5 \xF2\xEE \r\n");
}

TEST(FrameLogTest, WholeAnswerNeedsOneFrameEndingInItsOnlyCarriageReturn) {
    const std::string answer = Close_Frame("~001M01234");
    EXPECT_TRUE(Is_Whole_Answer(answer));
    EXPECT_TRUE(Is_Whole_Answer(Close_Frame("~001R")));
    EXPECT_FALSE(Is_Whole_Answer(answer.substr(0, answer.size() - 1)));
    // With its sum and carriage return this frame has 7 characters, one fewer than the "~001R"
    // answer accepted above.
    EXPECT_FALSE(Is_Whole_Answer(Close_Frame("~01R")));  // too short for an answer
    EXPECT_FALSE(Is_Whole_Answer("x" + answer));
    EXPECT_FALSE(Is_Whole_Answer(answer + answer));
}

}  // namespace
}  // namespace trelmo
