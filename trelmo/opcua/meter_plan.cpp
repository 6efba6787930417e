/*
 * Turns the meter table and the catalogue into the list of objects and variables the OPC UA server
 * shows. Plan_Key collects the inputs of that list so that a caller can tell cheaply whether it
 * may have changed, and Plan_Meters builds the list itself. Both walk the meters from 1 to
 * MeterCount and read the live tables, so a field newly used in Plan_Meters must also enter the
 * key.
 */
#include "trelmo/opcua/meter_plan.h"

#include <array>
#include <string_view>

#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

constexpr std::array<std::string_view, 10> kUnits = {"Вт",    "кВт", "ВАр", "кВАр", "Вт·ч",
                                                     "кВт·ч", "А",   "В",   "Гц",   "кВАр·ч"};

TagPlan Tag(int32_t tag, const TSET4TMParams& entry, uint16_t type) {
    TagPlan plan;
    plan.tag = tag;
    plan.name = entry.Name;
    plan.description = entry.Comment;
    plan.type = type;
    if (type == kVtR8)
        plan.units = Units_Of(entry.Comment);
    return plan;
}

}  // namespace

// Looks at each closing parenthesis in turn and takes the text back to the nearest opening one.
// The first exact match in kUnits wins: in "P (A+) (кВт)" the text "A+" is no unit, so the search
// goes on and returns "кВт".
std::string Units_Of(const std::string& description) {
    for (std::size_t close = description.find(')'); close != std::string::npos;
         close = description.find(')', close + 1)) {
        const std::size_t open = description.rfind('(', close);
        if (open == std::string::npos)
            continue;
        const std::string_view inside(description.data() + open + 1, close - open - 1);
        for (const std::string_view unit : kUnits)
            if (inside == unit)
                return std::string(unit);
    }
    return {};
}

bool Shown_Alike(const TagPlan& a, const TagPlan& b) {
    TagPlan renumbered = b;
    renumbered.tag = a.tag;
    return a == renumbered;
}

PlanKey Plan_Key(const Tables& tables, const Catalogue& catalogue) {
    PlanKey key;
    key.P_S_Q_kVt = catalogue.P_S_Q_kVt;
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        const TSET4TM& meter = tables.Meters[i];
        key.names += meter.Name;
        // The separator keeps the names "AB", "C" from giving the same key as "A", "BC".
        key.names += '\n';
        const int32_t selected = SelectedCount(meter);
        // The count goes in before the pairs it covers, so lists of different lengths cannot run
        // together into equal keys.
        key.numbers.insert(key.numbers.end(), {meter.Alarm_Tag_OPC, meter.opros_ch_Tag_OPC,
                                               meter.date_opros_ch_Tag_OPC, selected});
        for (int32_t j = 1; j <= selected; ++j) {
            const auto index = static_cast<std::size_t>(j);
            key.numbers.push_back(meter.Numbers_Of_Params_Which_IN_Opros[index]);
            key.numbers.push_back(meter.Num_Of_Tags_Which_IN_Opros[index]);
        }
    }
    return key;
}

std::vector<MeterPlan> Plan_Meters(const Tables& tables, const Catalogue& catalogue) {
    std::vector<MeterPlan> plans;
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        const TSET4TM& meter = tables.Meters[i];
        if (meter.Alarm_Tag_OPC <= 0 || meter.date_opros_ch_Tag_OPC <= 0)
            continue;
        MeterPlan& plan = plans.emplace_back();
        plan.name = meter.Name.empty() ? "Seb" + std::to_string(i) : meter.Name;
        // "Alarm" must stay the first tag: the server takes the front of the list as the meter's
        // alarm tag.
        plan.tags.push_back(Tag(meter.Alarm_Tag_OPC, catalogue[0], catalogue[0].vtDataType));
        for (int32_t j = 1; j <= SelectedCount(meter); ++j) {
            const auto index = static_cast<std::size_t>(j);
            const TSET4TMParams& entry = catalogue[meter.Numbers_Of_Params_Which_IN_Opros[index]];
            plan.tags.push_back(Tag(meter.Num_Of_Tags_Which_IN_Opros[index], entry, entry.vtDataType));
        }
        TagPlan request = Tag(meter.opros_ch_Tag_OPC, catalogue[OprosChParam], kVtBool);
        request.name = "Opros_DEV";
        request.writable = true;
        plan.tags.push_back(std::move(request));
        TagPlan last = Tag(meter.date_opros_ch_Tag_OPC, catalogue[DateOprosChParam], kVtDate);
        last.name = "Date_Last_opros";
        plan.tags.push_back(std::move(last));
    }
    return plans;
}

}  // namespace trelmo
