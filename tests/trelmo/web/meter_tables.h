#pragma once
// Small value tables for the page and hand-off tests: meters with their selected parameters, tags
// numbered from 701 in slot order as the start of polling numbers them, every value 0 and good.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace testsupport {

struct TestMeter {
    TestMeter(std::string name, std::vector<int32_t> selected, std::string rus_name = {})
        : Name(std::move(name)), params(std::move(selected)), Rus_Name(std::move(rus_name)) {}
    std::string Name;
    std::vector<int32_t> params;  // catalogue numbers in polling order
    std::string Rus_Name;
};

inline trelmo::Tables Make_Tables(const std::vector<TestMeter>& meters) {
    trelmo::Tables tables;
    tables.Resize_Meters(static_cast<int32_t>(meters.size()));
    int32_t n = 700;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        trelmo::TSET4TM& meter = tables.Meters[i + 1];
        meter.Name = meters[i].Name;
        meter.Rus_Name = meters[i].Rus_Name;
        meter.Kol_Params = static_cast<int32_t>(meters[i].params.size());
        meter.Nachalo_Tag_OPC = n + 1;
        meter.Alarm_Tag_OPC = n + 2;
        for (std::size_t j = 0; j < meters[i].params.size(); ++j) {
            meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, meters[i].params[j]);
            meter.Num_Of_Tags_Which_IN_Opros.Set(j + 1, n + 3 + static_cast<int32_t>(j));
        }
        meter.opros_ch_Tag_OPC = n + meter.Kol_Params + 3;
        meter.date_opros_ch_Tag_OPC = n + meter.Kol_Params + 4;
        n += meter.Kol_Params + 5;
    }
    tables.Resize_Values(static_cast<std::size_t>(n) + 1);
    tables.Resize_Tags(static_cast<std::size_t>(n) + 1);
    return tables;
}

// The value and quality of selected parameter k (1-based) of the meter in `slot`.
inline void Set_Value(trelmo::Tables& tables, std::size_t slot, int32_t k, double value,
                      int32_t quality = trelmo::kQualityGood) {
    const auto t =
        static_cast<std::size_t>(tables.Meters[slot].Num_Of_Tags_Which_IN_Opros[static_cast<std::size_t>(k)]);
    tables.Values[t] = value;
    tables.Tags[t].Quality = quality;
}

inline trelmo::Catalogue Make_Catalogue() {
    trelmo::Catalogue catalogue;
    trelmo::Build_Catalogue(catalogue, true);
    return catalogue;
}

}  // namespace testsupport
