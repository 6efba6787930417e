/*
 * Gives each meter a consecutive block of tag numbers and sets the quality each tag starts with.
 * Init_Tag_Qualities takes the numbers from the meter records, so Assign_Tag_Numbers must have run
 * and the tag table must have its size by then.
 */
#include "trelmo/model/tag_numbers.h"

#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

constexpr int32_t kFirstTagBase = 700;

}  // namespace

int32_t Assign_Tag_Numbers(Tables& tables) {
    int32_t n = kFirstTagBase;
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        TSET4TM& meter = tables.Meters[i];
        const int32_t selected = SelectedCount(meter);
        // With n = 700 and 3 selected parameters: 701 and 702 here, 703 to 705 in the loop, then
        // 706 and 707; n becomes 708 and the next meter starts at 709.
        meter.Nachalo_Tag_OPC = n + 1;
        meter.Alarm_Tag_OPC = n + 2;
        for (int32_t j = 1; j <= selected; ++j)
            meter.Num_Of_Tags_Which_IN_Opros.Set(static_cast<std::size_t>(j), n + 2 + j);
        meter.opros_ch_Tag_OPC = n + selected + 3;
        meter.date_opros_ch_Tag_OPC = n + selected + 4;
        n += selected + 5;
    }
    return n;
}

void Init_Tag_Qualities(Tables& tables) {
    for (TIndent& tag : tables.Tags)
        tag.Quality = kQualityNotRead;
    const std::size_t count = MeterCount(tables);
    for (std::size_t i = 1; i <= count; ++i) {
        const TSET4TM& meter = tables.Meters[i];
        for (const int32_t tag : {meter.Alarm_Tag_OPC, meter.opros_ch_Tag_OPC, meter.date_opros_ch_Tag_OPC})
            if (tag >= 0 && static_cast<std::size_t>(tag) < tables.Tags.size())
                tables.Tags[static_cast<std::size_t>(tag)].Quality = kQualityGood;
    }
}

}  // namespace trelmo
