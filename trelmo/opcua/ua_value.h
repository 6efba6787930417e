#pragma once
// A DA node's value as an OPC UA data value: the value, a status code that says why it is bad,
// and the source timestamp the DA server would hand a client.

#include <open62541.h>

#include <cstdint>

#include "trelmo/opc/opc_node.h"

namespace trelmo {

// The data type of a variable holding a tag of this VARIANT type.
const UA_DataType& Ua_Type(uint16_t vt);

// Why a tag is bad, beside its node's quality: its quality flag in the tables and whether its
// meter's "Alarm" says there is no link.
struct TagState {
    int32_t flag = 0;
    bool no_link = false;
};

// A node without a value (its read failed) gets the type's default value under the Bad code. The
// caller clears the result.
UA_DataValue To_Data_Value(const sOPCNodeValue& node, TagState state, uint16_t vt);

// The status a DA quality other than good stands for: no link, never polled, else plain Bad.
UA_StatusCode Bad_Status(uint16_t quality, TagState state);

// A local OLE date as an OPC UA date-time (UTC).
UA_DateTime Ua_Time(double ole_local);

}  // namespace trelmo
