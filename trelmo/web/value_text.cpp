/*
 * Chooses what a cell shows in two stages: a tag is first classified into a kind with its raw
 * value, then that kind is turned into text. The catalogue entry matters only for a good tag, the
 * meter only for one that is not. Nothing is stored between calls; the tables are only read.
 */
#include "trelmo/web/value_text.h"

#include <cstddef>

#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"

namespace trelmo {
namespace {

bool Has_Value(const Tables& tables, int32_t tag) {
    // A negative tag wraps to a huge index here, so the sign test must stay in the condition
    // below. Both arrays are checked because the caller may read either.
    const auto index = static_cast<std::size_t>(tag);
    return tag >= 0 && index < tables.Values.size() && index < tables.StrValues.size();
}

bool Good(const Tables& tables, int32_t tag) {
    return Has_Value(tables, tag) && static_cast<std::size_t>(tag) < tables.Tags.size() &&
           tables.Tags[static_cast<std::size_t>(tag)].Quality == kQualityGood;
}

}  // namespace

CellValue Cell_Value(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t) {
    using Kind = CellValue::Kind;
    if (!Good(tables, t)) {
        const int32_t alarm = meter.Alarm_Tag_OPC;
        // Only the alarm's value counts, not its quality; an alarm tag outside the tables leaves
        // the cell at no_data.
        const bool no_link = Has_Value(tables, alarm) && tables.Values[static_cast<std::size_t>(alarm)] == 1;
        return {no_link ? Kind::no_link : Kind::no_data};
    }
    const auto index = static_cast<std::size_t>(t);
    switch (entry.vtDataType) {
        case kVtBstr:
            // This points into the tables, so the cell must not be used once they may change;
            // Value_Text copies the string.
            return {Kind::text, 0, &tables.StrValues[index]};
        case kVtDate:
            return {Kind::date, tables.Values[index]};
        default:
            return {Kind::number, tables.Values[index]};
    }
}

std::string Number_Text(double value) {
    return platform::FormatFixed(value, 2);
}

std::string Value_Text(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t) {
    const CellValue value = Cell_Value(tables, entry, meter, t);
    switch (value.kind) {
        case CellValue::Kind::no_data:
            return kNoData;
        case CellValue::Kind::no_link:
            return kNoLink;
        case CellValue::Kind::text:
            return *value.text;
        case CellValue::Kind::date:
            return platform::FormatDateTimeText(value.number);
        case CellValue::Kind::number:
            break;
    }
    return Number_Text(value.number);
}

}  // namespace trelmo
