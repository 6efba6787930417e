#include "trelmo/opc/tag_cell.h"

#include <stdexcept>

#include "platform/com/utf16.h"
#include "platform/com/variant_compare.h"
#include "platform/com/variant_convert.h"

namespace trelmo {
namespace {

using platform::Variant;

// Only an equal result counts; less, greater and null outcomes all read as different.
bool Equal(const Variant& a, const Variant& b) {
    return platform::VarCmp(a.get(), b.get()) == platform::VARCMP_EQ;
}

// Most values are doubles held as doubles: compared and stored in place, as the variant
// comparison and assignment would.
bool Equal_Number(const Variant& held, double value) {
    return held.vt() == platform::VT_R8 ? held.get().dblVal == value : Equal(Variant(value), held);
}

void Set_Number(Variant& held, double value) {
    if (held.vt() == platform::VT_R8)
        held.ptr()->dblVal = value;
    else
        held = Variant(value);
}

// COM's true is -1, so the flag is mapped to 1.0 before it is compared with the table's double.
double As_Bit(const Variant& value) {
    Variant boolean;
    if (platform::FAILED(platform::VariantChangeType(boolean.ptr(), &value.get(), 0, platform::VT_BOOL)))
        throw std::invalid_argument("value is no Boolean");
    return boolean.get().boolVal != platform::VARIANT_FALSE ? 1.0 : 0.0;
}

// Only the two qualities a read sets are told apart; 28 passes for either.
bool Same_Quality(uint16_t quality, int32_t flag) {
    return !(quality == platform::OPC_QUALITY_GOOD && flag != kQualityGood) &&
           !(quality == platform::OPC_QUALITY_BAD && flag == kQualityGood);
}

bool Unchanged(const sOPCNodeValue& node, const TagCell& cell) {
    switch (cell.type) {
        case platform::VT_BOOL:
            return As_Bit(node.CurrentValue) == cell.value && Same_Quality(node.Quality, cell.flag);
        case platform::VT_BSTR:
            // A text keeps its quality and stamp until the text itself changes.
            return Equal(Variant(platform::Utf8ToUtf16(cell.text)), node.CurrentValue);
        default:
            return Equal_Number(node.CurrentValue, cell.value) && Same_Quality(node.Quality, cell.flag);
    }
}

// A Boolean other than 0 and 1, or a NaN, never equals what it was stored as: every read of such
// cells changes the node again.
bool Settled(const sOPCNodeValue& node, const TagCell& cell) {
    try {
        return Unchanged(node, cell);
    } catch (...) {
        // The value is stored by now, so a failed comparison only marks the node for another read
        // instead of failing the refresh.
        return false;
    }
}

void Store(sOPCNodeValue& node, const TagCell& cell) {
    switch (cell.type) {
        case platform::VT_BOOL:
            node.CurrentValue = Variant(cell.value == 1.0);
            break;
        case platform::VT_DATE:
            node.CurrentValue = Variant::FromDate(cell.value);
            node.BeforeValue = Variant(cell.value);
            break;
        case platform::VT_BSTR:
            node.CurrentValue = Variant(platform::Utf8ToUtf16(cell.text));
            node.BeforeValue = node.CurrentValue;
            break;
        default:
            Set_Number(node.CurrentValue, cell.value);
            Set_Number(node.BeforeValue, cell.value);
            break;
    }
}

}  // namespace

bool Read_Cell(const Tables& tables, int32_t t, TagCell& cell) {
    const auto i = static_cast<std::size_t>(t);
    // A negative number has become a huge index by the cast; nothing is indexed until the sign and
    // all three table sizes have been checked.
    if (t < 0 || i >= tables.Values.size() || i >= tables.StrValues.size() || i >= tables.Tags.size())
        return false;
    cell.value = tables.Values[i];
    cell.flag = tables.Tags[i].Quality;
    cell.type = tables.Tags[i].vtDataType;
    if (cell.type == platform::VT_BSTR)
        cell.text = tables.StrValues[i];
    else
        cell.text.clear();
    return true;
}

bool Bring_Up(BatchStamp& now, sOPCNodeValue& node, const TagCell& cell, bool& settled) {
    // Most nodes hold a number as a double: compared and stored in place, and once stored it equals
    // the cell unless it is a NaN.
    const bool number = cell.type != platform::VT_BOOL && cell.type != platform::VT_BSTR &&
                        cell.type != platform::VT_DATE && node.CurrentValue.vt() == platform::VT_R8 &&
                        node.BeforeValue.vt() == platform::VT_R8;
    if (number ? node.CurrentValue.get().dblVal == cell.value && Same_Quality(node.Quality, cell.flag)
               : !node.CurrentValue.empty() && Unchanged(node, cell)) {
        settled = true;
        return false;
    }
    node.LastUpdate = now();
    node.Quality = cell.flag == kQualityGood ? platform::OPC_QUALITY_GOOD : platform::OPC_QUALITY_BAD;
    Store(node, cell);
    settled = number ? cell.value == cell.value : Settled(node, cell);
    return true;
}

void Mark_Read_Failed(platform::TimeSource& clock, sOPCNode& n) {
    const double now = clock.NowLocal();
    n.Change([now](sOPCNodeValue& node) {
        node.CurrentValue.Clear();
        node.LastUpdate = now;
        node.Quality = platform::OPC_QUALITY_OUT_OF_SERVICE;
        return true;
    });
}

}  // namespace trelmo
