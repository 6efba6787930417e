#pragma once
// Tables of many meters with many parameters each, for the page and hand-off benchmarks: numbers
// with good quality, every tenth value unread, a text and a date parameter per meter, Russian names.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/datetime/ole_date.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"

namespace benchsupport {

inline trelmo::Tables Make_Tables(int meters, int params) {
    trelmo::Tables tables;
    tables.Resize_Meters(meters);
    int32_t n = 700;
    for (int m = 1; m <= meters; ++m) {
        trelmo::TSET4TM& meter = tables.Meters[static_cast<std::size_t>(m)];
        meter.Name = "SET4TM" + std::to_string(m);
        meter.Rus_Name = "Счетчик ввода " + std::to_string(m);
        meter.Kol_Params = params;
        meter.Nachalo_Tag_OPC = n + 1;
        meter.Alarm_Tag_OPC = n + 2;
        for (int j = 1; j <= params; ++j) {
            meter.Numbers_Of_Params_Which_IN_Opros.Set(static_cast<std::size_t>(j),
                                                       j);  // Psum, Pa, ... in catalogue order
            meter.Num_Of_Tags_Which_IN_Opros.Set(static_cast<std::size_t>(j), n + 2 + j);
        }
        meter.opros_ch_Tag_OPC = n + params + 3;
        meter.date_opros_ch_Tag_OPC = n + params + 4;
        n += params + 5;
    }
    tables.Resize_Values(static_cast<std::size_t>(n) + 1);
    tables.Resize_Tags(static_cast<std::size_t>(n) + 1);
    const double when = *platform::EncodeDateTime({2025, 3, 5, 14, 7, 9, 0});
    for (std::size_t t = 0; t < tables.Values.size(); ++t) {
        tables.Values[t] = (t % 7 == 0 ? when : 230.0 + static_cast<double>(t % 1000) / 7.0);
        tables.StrValues[t] = "09:00 60 1";
        tables.Tags[t].Quality = t % 10 == 0 ? trelmo::kQualityNotRead : trelmo::kQualityGood;
    }
    return tables;
}

inline trelmo::Catalogue Make_Catalogue() {
    trelmo::Catalogue catalogue;
    trelmo::Build_Catalogue(catalogue, true);
    return catalogue;
}

}  // namespace benchsupport
