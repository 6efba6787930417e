/*
 * Renders a meter's readings as text lines, keeping three lines per entry even when an index is
 * out of range. The meter's two parallel lists are walked together from index 1, one giving the
 * tag whose value is printed, the other the catalogue entry that names it. A null value also
 * raises the flag in the closing entry.
 */
#include "trelmo/handoff/handoff_block.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/datetime/ole_date.h"
#include "trelmo/handoff/handoff_value.h"
#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

// Must stay equal to the text Handoff_Value returns, since the error flag is found by comparing
// with it.
constexpr char kNullLine[] = "NULL";

std::string Tag_Name(const Catalogue& Params, int32_t p) {
    if (p < 0 || static_cast<std::size_t>(p) >= Params.Params.size())
        return {};
    std::string name = Params.Params[static_cast<std::size_t>(p)].Name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

std::string Value_Line(const Tables& tables, int32_t t) {
    const auto index = static_cast<std::size_t>(t);
    if (t < 0 || index >= tables.Values.size() || index >= tables.Tags.size())
        return kNullLine;
    return Handoff_Value(tables.Values[index], tables.Tags[index].Quality);
}

}  // namespace

std::optional<std::string> Handoff_Block(const Tables& tables, const Catalogue& Params, std::size_t slot,
                                         double now) {
    const TSET4TM& meter = tables.Meters.at(slot);
    if (meter.Name.empty())
        return std::nullopt;
    const int32_t selected = SelectedCount(meter);
    std::string block;
    block.reserve(64 + 32 * static_cast<std::size_t>(selected));
    const auto line = [&block](std::string_view text) { block.append(text).append("\r\n"); };
    line("TI1min_" + meter.Name);
    // The extra one is the status entry: two selected parameters give a count of 3 and 3 + 2 * 3 +
    // 3 = 12 lines.
    line(std::to_string(selected + 1));
    line(platform::FormatHandoffStamp(now));
    bool bad = false;
    for (int32_t j = 1; j <= selected; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const std::string value = Value_Line(tables, meter.Num_Of_Tags_Which_IN_Opros[k]);
        bad = bad || value == kNullLine;
        line(Tag_Name(Params, meter.Numbers_Of_Params_Which_IN_Opros[k]));
        line(value);
        line("0");
    }
    line("error");
    line(bad ? "1" : "0");
    line("0");
    return block;
}

}  // namespace trelmo
