#include "tools/metersim/ascii_frame.h"

#include <gtest/gtest.h>

namespace metersim {
namespace {

TEST(AsciiFrame, SumIsTwoUpperCaseDigitsOfTheByteTotal) {
    EXPECT_EQ(AsciiSum("#00100000=M"), "2E");  // 558 mod 256
    EXPECT_EQ(AsciiSum("~-"), "AB");           // letters upper case
    EXPECT_EQ(AsciiSum("\n"), "0A");           // always two digits
    EXPECT_EQ(AsciiSum("\xFF\x02"), "01");     // bytes above 127 count as 128..255
}

TEST(AsciiFrame, BuildsRequestsAndAnswers) {
    EXPECT_EQ(MakeRequest("001", "00000", "=M"), "#00100000=M2E\r");
    EXPECT_EQ(MakeAnswer("001", "M01234"), "~001M0123456\r");
}

TEST(AsciiFrame, ParsesOnlyIntactRequests) {
    const auto request = ParseRequest("#00100000=M2E\r");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->address, "001");
    EXPECT_EQ(request->password, "00000");
    EXPECT_EQ(request->command, "=M");

    // Address and password are taken by position, so blanks and "#" are ordinary characters.
    const auto odd = ParseRequest(MakeRequest("  1", "#\r 9x", "?0001"));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->address, "  1");
    EXPECT_EQ(odd->password, "#\r 9x");
    EXPECT_EQ(odd->command, "?0001");

    EXPECT_FALSE(ParseRequest("#00100000=M2F\r"));  // wrong sum
    EXPECT_FALSE(ParseRequest("#00100000=M2E"));    // no CR
    EXPECT_FALSE(ParseRequest("#0010000D1\r"));     // shorter than address and password
    EXPECT_FALSE(ParseRequest("~00100000=M2E\r"));  // not a request
}

TEST(AsciiFrame, LowerCaseSumIsRejected) {
    ASSERT_TRUE(ParseRequest("#00100000?0001A4\r"));
    EXPECT_FALSE(ParseRequest("#00100000?0001a4\r"));
}

}  // namespace
}  // namespace metersim
