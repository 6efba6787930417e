/*
 * Edits the meter list in Tables, where Meters and Telefony run in parallel: slot i of both
 * belongs to one meter, counted from 1, with a spare slot after the last. Code that moves meters
 * therefore shifts both vectors alike. Append_Meter_Slot turns the spare into a meter, which
 * Place_After_Selected can then move up the list.
 */
#include "trelmo/model/meter_editing.h"

#include <algorithm>

#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

}  // namespace

void Ensure_Meter_Slot(Tables& tables, int32_t slot) {
    // Slot 3 needs size 4, since slot 0 takes a place; a negative slot counts as 0.
    const std::size_t size = Index(std::max(slot, 0)) + 1;
    if (tables.Meters.size() < size)
        tables.Meters.resize(size);
    if (tables.Telefony.size() < size)
        tables.Telefony.resize(size);
}

int32_t Append_Meter_Slot(Tables& tables) {
    const int32_t slot = static_cast<int32_t>(MeterCount(tables)) + 1;
    Ensure_Meter_Slot(tables, slot + 1);
    tables.Kol_SET4TM = slot;
    return slot;
}

void Place_After_Selected(Tables& tables, int32_t row_selected) {
    const int32_t last = static_cast<int32_t>(MeterCount(tables));
    const int32_t target = row_selected + 2;
    if (row_selected < 0 || target >= last)
        return;
    // With 5 meters and row 1 selected, target is 3: old slot 5 lands in 3, while 3 and 4 move to
    // 4 and 5. The spare slot 6 lies outside the range.
    std::rotate(tables.Meters.begin() + target, tables.Meters.begin() + last,
                tables.Meters.begin() + last + 1);
    std::rotate(tables.Telefony.begin() + target, tables.Telefony.begin() + last,
                tables.Telefony.begin() + last + 1);
}

void Delete_Meter(Tables& tables, int32_t slot) {
    const int32_t last = static_cast<int32_t>(MeterCount(tables));
    if (slot < 1 || slot > last)
        return;
    // Deleting slot 2 of 4 copies 3 to 2 and 4 to 3; slot 4 then lies past the new count of 3.
    for (int32_t s = slot; s < last; ++s) {
        tables.Meters[Index(s)] = tables.Meters[Index(s + 1)];
        tables.Telefony[Index(s)] = tables.Telefony[Index(s + 1)];
    }
    tables.Kol_SET4TM = last - 1;
}

int32_t Copy_Meter(Tables& tables, int32_t slot, int32_t suffix) {
    if (slot < 1 || slot > static_cast<int32_t>(MeterCount(tables)))
        return 0;
    const int32_t copy = Append_Meter_Slot(tables);
    tables.Meters[Index(copy)] = tables.Meters[Index(slot)];
    tables.Meters[Index(copy)].Name = tables.Meters[Index(slot)].Name + "_copy_" + std::to_string(suffix);
    // The spare slot may still hold a deleted meter's telephone data, so it is reset first.
    tables.Telefony[Index(copy)] = TNomerTelefona{};
    tables.Telefony[Index(copy)].NomerTelefona = tables.Telefony[Index(slot)].NomerTelefona;
    return copy;
}

std::string Meter_Name_Or_Default(const std::string& text, bool added, int32_t Kol_SET4TM) {
    if (!text.empty())
        return text;
    return (added ? "SET4TM" : "seb") + std::to_string(Kol_SET4TM + 1);
}

bool Add_Selected_Param(TSET4TM& meter, int32_t number) {
    const int32_t count = SelectedCount(meter);
    // Keeps count + 1 within the indices Set accepts; above kMaxParams it throws.
    if (count >= kMaxParams)
        return false;
    for (int32_t j = 1; j <= count; ++j)
        if (meter.Numbers_Of_Params_Which_IN_Opros[Index(j)] == number)
            return false;
    meter.Kol_Params = count + 1;
    meter.Numbers_Of_Params_Which_IN_Opros.Set(Index(count + 1), number);
    return true;
}

void Remove_Selected_Param(TSET4TM& meter, int32_t j) {
    const int32_t count = SelectedCount(meter);
    if (j < 1 || j > count)
        return;
    // Order is not kept: removing entry 2 from 10, 20, 30, 40 leaves 10, 40, 30.
    meter.Numbers_Of_Params_Which_IN_Opros.Set(Index(j),
                                               meter.Numbers_Of_Params_Which_IN_Opros[Index(count)]);
    meter.Kol_Params = count - 1;
}

}  // namespace trelmo
