#pragma once
// Helpers shared by the tests of the model's files (and its fuzz target).

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "trelmo/model/tables.h"

namespace trelmo::testing {

// A file of tests/trelmo/model/fixtures.
inline std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("TRELMO_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/trelmo/model/fixtures/" + name;
}

// Tag numbers as polling start gives them: consecutive from 701 in slot order, per meter the
// branch, "Alarm", the selected parameters, "Opros_DEV", "Date_Last_opros" and one spare number.
// Values grows to reach every number; the tag table is sized to match it.
inline void NumberTags(Tables& tables) {
    int32_t tag = 701;
    for (int32_t i = 1; i <= tables.Kol_SET4TM; ++i) {
        TSET4TM& meter = tables.Meters[static_cast<std::size_t>(i)];
        meter.Nachalo_Tag_OPC = tag++;
        meter.Alarm_Tag_OPC = tag++;
        for (int32_t j = 1; j <= meter.Kol_Params; ++j)
            meter.Num_Of_Tags_Which_IN_Opros.Set(static_cast<std::size_t>(j), tag++);
        meter.opros_ch_Tag_OPC = tag++;
        meter.date_opros_ch_Tag_OPC = tag++;
        ++tag;
    }
    tables.Resize_Values(std::max(tables.Values.size(), static_cast<std::size_t>(tag)));
    tables.Resize_Tags(tables.Values.size());
}

}  // namespace trelmo::testing
