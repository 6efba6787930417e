/*
 * Checks how a tag's node value becomes an OPC UA data value, without any server running. One
 * table-driven test covers the status chosen for bad quality; the others convert one node at a
 * time and look at type, content and time stamp. Each result of To_Data_Value is owned by the test
 * and cleared before the variable is reused.
 */
#include "trelmo/opcua/ua_value.h"

#include <gtest/gtest.h>

#include "platform/com/utf16.h"
#include "platform/datetime/ole_date.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tag_entry.h"

namespace trelmo {
namespace {

// One row of input and expected status: quality of the node, flag of the tag, and whether the
// meter has no link.
struct BadCase {
    uint16_t quality;
    int32_t flag;
    bool no_link;
    UA_StatusCode expected;
};

TEST(UaValue, BadStatusSaysWhy) {
    // The flag refines only plain bad quality. An unknown flag such as 7 falls back to the general
    // code, and so does out of service, even with a good flag.
    const BadCase cases[] = {
        {platform::OPC_QUALITY_BAD, kQualityBad, false, UA_STATUSCODE_BADNOCOMMUNICATION},
        {platform::OPC_QUALITY_BAD, kQualityNotRead, false, UA_STATUSCODE_BADWAITINGFORINITIALDATA},
        // A meter without a link never had its parameters read: the link is the reason.
        {platform::OPC_QUALITY_BAD, kQualityNotRead, true, UA_STATUSCODE_BADNOCOMMUNICATION},
        {platform::OPC_QUALITY_BAD, 7, false, UA_STATUSCODE_BAD},
        // A read that failed.
        {platform::OPC_QUALITY_OUT_OF_SERVICE, kQualityGood, false, UA_STATUSCODE_BAD},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "quality " << c.quality << " flag " << c.flag << " no link " << c.no_link);
        EXPECT_EQ(Bad_Status(c.quality, TagState{c.flag, c.no_link}), c.expected);
    }
}

TEST(UaValue, GoodValuesKeepTypeValueAndStamp) {
    sOPCNodeValue node;
    node.Quality = platform::OPC_QUALITY_GOOD;
    node.LastUpdate = 45366.5;  // 2024-03-15 12:00 local
    node.CurrentValue = platform::Variant(12.25);
    UA_DataValue value = To_Data_Value(node, TagState{}, kVtR8);
    EXPECT_EQ(value.status, UA_STATUSCODE_GOOD);
    ASSERT_TRUE(UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_DOUBLE]));
    EXPECT_EQ(*static_cast<UA_Double*>(value.value.data), 12.25);
    ASSERT_TRUE(value.hasSourceTimestamp);
    EXPECT_EQ(value.sourceTimestamp, Ua_Time(45366.5));
    UA_DataValue_clear(&value);

    // Cyrillic text makes a wrong conversion from UTF-16 visible. UA_String carries no terminating
    // zero, so the comparison goes by length.
    node.CurrentValue = platform::Variant(platform::Utf8ToUtf16("Меркурий"));
    value = To_Data_Value(node, TagState{}, kVtBstr);
    ASSERT_TRUE(UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_STRING]));
    const auto* text = static_cast<UA_String*>(value.value.data);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text->data), text->length), "Меркурий");
    UA_DataValue_clear(&value);

    node.CurrentValue = platform::Variant(true);
    value = To_Data_Value(node, TagState{}, kVtBool);
    ASSERT_TRUE(UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_BOOLEAN]));
    EXPECT_TRUE(*static_cast<UA_Boolean*>(value.value.data));
    UA_DataValue_clear(&value);

    // 45366.25 is 06:00 of the day whose noon is still in LastUpdate, so a mix-up of value and
    // stamp would show.
    node.CurrentValue = platform::Variant::FromDate(45366.25);
    value = To_Data_Value(node, TagState{}, kVtDate);
    ASSERT_TRUE(UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_DATETIME]));
    EXPECT_EQ(*static_cast<UA_DateTime*>(value.value.data), Ua_Time(45366.25));
    UA_DataValue_clear(&value);
}

TEST(UaValue, NodeWithoutValueIsBadWithTheTypesDefault) {
    sOPCNodeValue node;  // as a failed read leaves it
    node.Quality = platform::OPC_QUALITY_OUT_OF_SERVICE;
    UA_DataValue value = To_Data_Value(node, TagState{}, kVtR8);
    EXPECT_EQ(value.status, UA_STATUSCODE_BAD);
    ASSERT_TRUE(UA_Variant_hasScalarType(&value.value, &UA_TYPES[UA_TYPES_DOUBLE]));
    // The variant still has the declared type, with zero in it, and no source stamp is given
    // because the node never got a time.
    EXPECT_EQ(*static_cast<UA_Double*>(value.value.data), 0.0);
    EXPECT_FALSE(value.hasSourceTimestamp);
    UA_DataValue_clear(&value);
}

// Compares a round trip from the system clock through local OLE time with the same instant
// computed directly in UTC. The tolerance is 2 ms, or 20000 ticks of 100 ns.
TEST(UaValue, LocalOleDatesBecomeUtc) {
    const auto now = std::chrono::system_clock::now();
    const UA_DateTime expected =
        UA_DATETIME_UNIX_EPOCH +
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() *
            UA_DATETIME_MSEC;
    EXPECT_NEAR(static_cast<double>(Ua_Time(platform::ToOleLocal(now))), static_cast<double>(expected),
                2.0 * UA_DATETIME_MSEC);
}

}  // namespace
}  // namespace trelmo
