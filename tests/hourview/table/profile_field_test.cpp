#include "hourview/table/profile_field.h"

#include <gtest/gtest.h>

namespace hourview {
namespace {

TEST(ProfileFieldTest, CutsAtSemicolonsSkippingLeadingBlanks) {
    struct Case {
        const char* text;
        int n;
        const char* field;
    } const cases[] = {
        {"05.03.24 13:00;1.5;3;-;-;", 1, "05.03.24 13:00"},
        {"05.03.24 13:00;1.5;3;-;-;", 3, "3"},
        {"  a;  b ;c", 2, "b "},
        {"a;;c", 2, ""},
        {"a;b;", 3, ""},    // the last ";" opens an empty field
        {"a;b", 3, "0"},    // out of ";" before the field
        {"", 1, ""},        // an empty caption setting: empty first caption...
        {"", 2, "0"},       // ...and "0" for the others
        {"\ta;b", 1, "a"},  // tabs are blanks too
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfileField(c.text, c.n), c.field) << c.text << " field " << c.n;
}

TEST(ProfileFieldTest, NumbersUseAPointAndUnreadableOnesAreMinusOne) {
    EXPECT_EQ(ProfileNumber("12.5"), 12.5);
    EXPECT_EQ(ProfileNumber(" 3 "), 3);
    EXPECT_EQ(ProfileNumber("1,5"), -1);
    EXPECT_EQ(ProfileNumber("-"), -1);
    EXPECT_EQ(ProfileNumber(""), -1);
    EXPECT_EQ(ProfileNumber("INF"), -1);
}

TEST(ProfileFieldTest, MissingFieldsOfProfileLinesAreNoNumber) {
    EXPECT_EQ(ProfileValue("05.03.24 13:00;1.5;3;-;-;", 2), 1.5);
    EXPECT_EQ(ProfileValue("05.03.24 13:00;1.5;3;-;-;", 4), -1);
    EXPECT_EQ(ProfileValue("05.03.24 13:00;1.5", 3), -1);         // cut short: no power, not power 0
    EXPECT_EQ(ProfileValue("05.03.24 13:00,1.5,3,-,-,", 2), -1);  // another separator: no energy
}

}  // namespace
}  // namespace hourview
