/*
 * Picks the text of a value cell: quality is judged first, and only a good value is formatted by
 * its catalogue type.
 */
#include "trelmo/web/value_text.h"

#include <cstddef>

#include "platform/datetime/ole_date.h"
#include "platform/numfmt/number_format.h"

namespace trelmo {
namespace {

// Both lists must cover the tag, because the type decides later which of them is read.
bool Has_Value(const Tables& tables, int32_t tag) {
    const auto index = static_cast<std::size_t>(tag);
    return tag >= 0 && index < tables.Values.size() && index < tables.StrValues.size();
}

bool Good(const Tables& tables, int32_t tag) {
    return Has_Value(tables, tag) && static_cast<std::size_t>(tag) < tables.Tags.size() &&
           tables.Tags[static_cast<std::size_t>(tag)].Quality == kQualityGood;
}

}  // namespace

std::string Value_Text(const Tables& tables, const TSET4TMParams& entry, const TSET4TM& meter, int32_t t) {
    if (!Good(tables, t)) {
        const int32_t alarm = meter.Alarm_Tag_OPC;
        // The alarm's own quality is not looked at; an alarm tag outside the tables counts as no
        // alarm.
        const bool no_link = Has_Value(tables, alarm) && tables.Values[static_cast<std::size_t>(alarm)] == 1;
        return no_link ? kNoLink : kNoData;
    }
    const auto index = static_cast<std::size_t>(t);
    switch (entry.vtDataType) {
        case kVtBstr:
            return tables.StrValues[index];
        case kVtDate:
            return platform::FormatDateTimeText(tables.Values[index]);
        // Every type other than text and date is shown as a number.
        default:
            return platform::FormatFixed(tables.Values[index], 2);
    }
}

}  // namespace trelmo
