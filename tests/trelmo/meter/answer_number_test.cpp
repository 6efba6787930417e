/*
 * Feeds a table of texts to Answer_Number and compares each result with the expected double.
 */
#include "trelmo/meter/answer_number.h"

#include <gtest/gtest.h>

#include <string_view>

namespace trelmo {
namespace {

struct NumberCase {
    std::string_view text;
    double value;
};

// Refused text is expected to give 0, the same as a number that is zero, so the result alone
// cannot tell a caller which it was.
TEST(AnswerNumberTest, ReadsDecimalTextAndNothingElse) {
    const NumberCase cases[] = {
        {"01234", 1234},  {"4998", 4998}, {"-12.5", -12.5}, {"+7", 7},  {"-00100", -100},
        {"0.001", 0.001}, {"", 0},        {"-", 0},         {" 12", 0}, {"12 ", 0},
        {"1e5", 0},       {"12.", 0},     {".5", 0},        {"1,5", 0}, {"abc", 0},
        {"0x1A", 0},      {"inf", 0},     {"nan", 0},       {"--1", 0}, {"1.2.3", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Answer_Number(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace trelmo
