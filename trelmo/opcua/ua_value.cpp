/*
 * Translates a tag's OPC DA state into OPC UA terms. To_Data_Value fills a UA_DataValue: Set_Value
 * converts the variant to the type asked for, Bad_Status picks a code when the quality is not good
 * or the value is empty, and Ua_Time converts the times. Ua_Type and Set_Value switch on the same
 * `vt` values and must stay in step, or the type named would differ from the one the values carry.
 */
#include "trelmo/opcua/ua_value.h"

#include <chrono>
#include <string>

#include "platform/com/utf16.h"
#include "platform/com/variant_convert.h"
#include "platform/datetime/ole_date.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tag_entry.h"

namespace trelmo {
namespace {

// The value converted to `vt`; false when it does not convert (or is empty).
bool Convert(const platform::Variant& value, platform::VARTYPE vt, platform::Variant& out) {
    if (value.empty())
        return false;
    return !platform::FAILED(platform::VariantChangeType(out.ptr(), &value.get(), 0, vt));
}

// What does not convert still yields a value of the right type: false, an empty text, 0.0, or for
// a date 0, which is 1601-01-01 in UA time. Each scalar is copied because its source is a local.
void Set_Value(UA_Variant& target, const sOPCNodeValue& node, uint16_t vt) {
    platform::Variant converted;
    const bool has = Convert(node.CurrentValue, vt, converted);
    switch (vt) {
        case kVtBool: {
            const UA_Boolean value = has && converted.get().boolVal != platform::VARIANT_FALSE;
            UA_Variant_setScalarCopy(&target, &value, &UA_TYPES[UA_TYPES_BOOLEAN]);
            break;
        }
        case kVtBstr: {
            const std::string text = has && converted.get().bstrVal != nullptr
                                         ? platform::Utf16ToUtf8(converted.get().bstrVal)
                                         : "";
            UA_String value = UA_STRING(const_cast<char*>(text.c_str()));
            UA_Variant_setScalarCopy(&target, &value, &UA_TYPES[UA_TYPES_STRING]);
            break;
        }
        case kVtDate: {
            const UA_DateTime value = has ? Ua_Time(converted.get().date) : 0;
            UA_Variant_setScalarCopy(&target, &value, &UA_TYPES[UA_TYPES_DATETIME]);
            break;
        }
        default: {
            const UA_Double value = has ? converted.get().dblVal : 0.0;
            UA_Variant_setScalarCopy(&target, &value, &UA_TYPES[UA_TYPES_DOUBLE]);
            break;
        }
    }
}

}  // namespace

const UA_DataType& Ua_Type(uint16_t vt) {
    switch (vt) {
        case kVtBool:
            return UA_TYPES[UA_TYPES_BOOLEAN];
        case kVtBstr:
            return UA_TYPES[UA_TYPES_STRING];
        case kVtDate:
            return UA_TYPES[UA_TYPES_DATETIME];
        default:
            return UA_TYPES[UA_TYPES_DOUBLE];
    }
}

// The finer codes need a quality of exactly bad; a good quality with an empty value gives plain
// BAD. The link is tested first, so a node never read over a dead link reports no communication.
UA_StatusCode Bad_Status(uint16_t quality, TagState state) {
    if (quality == platform::OPC_QUALITY_BAD) {
        // A meter that does not answer leaves its parameters as they were, often never read.
        if (state.no_link || state.flag == kQualityBad)
            return UA_STATUSCODE_BADNOCOMMUNICATION;
        if (state.flag == kQualityNotRead)
            return UA_STATUSCODE_BADWAITINGFORINITIALDATA;
    }
    return UA_STATUSCODE_BAD;
}

UA_DateTime Ua_Time(double ole_local) {
    const auto since_epoch = platform::FromOleLocal(ole_local).time_since_epoch();
    // UA time counts ticks of 100 ns, ten to a microsecond: one second past the Unix epoch is
    // 1,000,000 microseconds, so 10,000,000 ticks.
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count() * 10;
    return UA_DATETIME_UNIX_EPOCH + ticks;
}

// The caller has to clear the result, which owns the copied value.
UA_DataValue To_Data_Value(const sOPCNodeValue& node, TagState state, uint16_t vt) {
    UA_DataValue result;
    UA_DataValue_init(&result);
    Set_Value(result.value, node, vt);
    result.hasValue = true;
    result.status = node.Quality == platform::OPC_QUALITY_GOOD && !node.CurrentValue.empty()
                        ? UA_STATUSCODE_GOOD
                        : Bad_Status(node.Quality, state);
    result.hasStatus = true;
    // Zero stands for no update yet, and then no source timestamp is given.
    if (node.LastUpdate != 0) {
        result.sourceTimestamp = Ua_Time(node.LastUpdate);
        result.hasSourceTimestamp = true;
    }
    return result;
}

}  // namespace trelmo
