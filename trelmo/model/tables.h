#pragma once
// The global tables of the polling server. The main thread alone writes them; polling threads work on
// copies of their meters and hand values over (see the value bridge).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/meter_record.h"
#include "trelmo/model/tag_entry.h"
#include "trelmo/model/telephone.h"

namespace trelmo {

struct Tables {
    int32_t Kol_SET4TM = 0;
    // Meters in slots 1..Kol_SET4TM; slot 0 and the last slot are spare.
    std::vector<TSET4TM> Meters = std::vector<TSET4TM>(2);
    std::vector<TNomerTelefona> Telefony = std::vector<TNomerTelefona>(2);
    // Indexed by tag number, 0 up to the last number given (a meter takes its selected parameters
    // plus five): sized by the tags numbered, not by 700 per meter.
    std::vector<double> Values;
    std::vector<std::string> StrValues;
    std::vector<TIndent> Tags;  // the tag table
    TSET4TM Spare;              // scratch record for reordering

    // Meters and Telefony get count + 2 slots; records beyond the new count are dropped.
    void Resize_Meters(int32_t count) {
        Kol_SET4TM = count;
        Meters.resize(static_cast<std::size_t>(count) + 2);
        Telefony.resize(static_cast<std::size_t>(count) + 2);
    }
    // New cells start at 0, empty texts and good quality.
    void Resize_Values(std::size_t entries) {
        Values.resize(entries, 0.0);
        StrValues.resize(entries);
    }
    void Resize_Tags(std::size_t entries) { Tags.resize(entries); }
};

}  // namespace trelmo
