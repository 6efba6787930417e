#pragma once
// The operator's edits of the meter list: adding, deleting and copying meters and choosing the
// parameters a meter is polled for. The window shows and asks; the tables change only here.

#include <cstdint>
#include <string>

#include "trelmo/model/tables.h"

namespace trelmo {

// Makes sure Meters and Telefony reach slot `slot`, so a dialog can edit the spare slot after the
// last meter.
void Ensure_Meter_Slot(Tables& tables, int32_t slot);

// Counts the spare slot as a meter (Kol_SET4TM + 1) and gives the tables a new spare slot. Returns
// the new meter's slot; the record it holds is the one edited there.
int32_t Append_Meter_Slot(Tables& tables);

// Moves the meter in the last slot to slot `row_selected` + 2, directly after the meter of the list
// row that was selected (0-based); the meters from there on move down by one with their telephone
// records. Nothing moves when no meter row was selected (negative) or it was the last one.
void Place_After_Selected(Tables& tables, int32_t row_selected);

// Removes the meter in `slot`: the meters after it move up with their telephone records. The last
// slot keeps a copy of the former last meter, as the spare a new meter starts from.
void Delete_Meter(Tables& tables, int32_t slot);

// Appends a copy of the meter in `slot` named Name + "_copy_" + `suffix`, with its telephone
// number but not its initialisation string. Returns the copy's slot.
int32_t Copy_Meter(Tables& tables, int32_t slot, int32_t suffix);

// The name the dialog stores: the text, or for an empty one "SET4TM" + (Kol_SET4TM + 1) for a
// meter just added and "seb" + (Kol_SET4TM + 1) for a changed one.
std::string Meter_Name_Or_Default(const std::string& text, bool added, int32_t Kol_SET4TM);

// Appends catalogue number `number` to the meter's selected parameters unless it is already among
// them or the list is full. True when it was added.
bool Add_Selected_Param(TSET4TM& meter, int32_t number);

// Removes selected parameter `j` (1-based): the last one takes its place.
void Remove_Selected_Param(TSET4TM& meter, int32_t j);

}  // namespace trelmo
