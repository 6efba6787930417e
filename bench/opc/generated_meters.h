#pragma once
// A meter list for the benchmarks of the outputs: meters "M1".."Mn", each selecting the catalogue's
// parameters 1..params.

#include <cstddef>
#include <string>

#include "trelmo/model/tables.h"

namespace bench {

inline void Generate_Meters(trelmo::Tables& tables, int meters, int params) {
    tables.Resize_Meters(meters);
    for (int m = 1; m <= meters; ++m) {
        trelmo::TSET4TM& meter = tables.Meters[static_cast<std::size_t>(m)];
        meter.Name = "M" + std::to_string(m);
        meter.Kol_Params = params;
        for (int j = 1; j <= params; ++j)
            meter.Numbers_Of_Params_Which_IN_Opros.Set(static_cast<std::size_t>(j), j);
    }
}

}  // namespace bench
