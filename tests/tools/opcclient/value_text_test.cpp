/*
 * Checks both directions of the text conversion: values, qualities, times and result codes into
 * display text, and typed text back into a value of a requested type.
 */
#include "tools/opcclient/value_text.h"

#include <gtest/gtest.h>

#include "platform/com/opc_types.h"

namespace opcclient {
namespace {

using namespace platform;

TEST(ValueText, ValuesQualitiesAndCodesReadAsAPersonExpects) {
    EXPECT_EQ(ValueText(Variant(2.5).get()), "2.5");
    EXPECT_EQ(ValueText(Variant(u"текст").get()), "текст");
    EXPECT_EQ(ValueText(Variant(true).get()), "True");
    EXPECT_EQ(ValueText(Variant().get()), "(empty)");
    EXPECT_EQ(QualityText(OPC_QUALITY_GOOD), "good");
    EXPECT_EQ(QualityText(OPC_QUALITY_BAD), "bad");
    // A quality with no substatus reads as the bare word; a substatus appends the whole code in
    // hex, so 0x44 becomes "uncertain (0x44)".
    EXPECT_EQ(QualityText(OPC_QUALITY_COMM_FAILURE), "bad (0x18)");
    EXPECT_EQ(QualityText(OPC_QUALITY_LAST_USABLE), "uncertain (0x44)");
    EXPECT_EQ(TimeText(FILETIME{0, 0}), "-");
    EXPECT_EQ(HresultText(OPC_E_BADRIGHTS), "0xC0040006");
}

TEST(ValueText, TypedTextBecomesAValueOfTheItemsType) {
    Variant value;
    ASSERT_TRUE(ParseValue("231.5", VT_R8, value));
    EXPECT_EQ(value.vt(), VT_R8);
    EXPECT_EQ(value.get().dblVal, 231.5);
    ASSERT_TRUE(ParseValue("abc", VT_BSTR, value));
    EXPECT_EQ(value.vt(), VT_BSTR);
    // With no type to convert to, the text stays a string.
    ASSERT_TRUE(ParseValue("12", VT_EMPTY, value));
    EXPECT_EQ(value.vt(), VT_BSTR);
    EXPECT_FALSE(ParseValue("abc", VT_I4, value));
}

}  // namespace
}  // namespace opcclient
