/*
 * Carries out the operator's edits on the tables, lists and settings held by the polling control.
 * Meter edits and the settings take the control's write lock, while modem edits take the modem
 * list's own lock. The callbacks that fill a record run with that lock held, so they should be
 * quick. Opening a list file lifts the hold on saving the program's own file only after a complete
 * read.
 */
#include "trelmo/app/operator_services.h"

#include <QRandomGenerator>

#include <mutex>
#include <utility>

#include "trelmo/app/modem_editing.h"
#include "trelmo/model/meter_editing.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/model/value_file.h"

namespace trelmo {
namespace {

// Copies are named Name + "_copy_" + a number below this.
constexpr int kCopySuffixes = 99;

// A negative number would turn into a huge index, so callers pass only real slots and modem
// numbers.
std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

}  // namespace

// Members are built in the order of their declaration: grid_ before control_, which is handed it,
// and control_ before timers_. Keep that order in the class.
OperatorServices::OperatorServices(std::filesystem::path program_dir, platform::TimeSource& clock,
                                   MainThreadCall& main_thread, ChannelFactory channels)
    : control_(std::move(program_dir), clock, main_thread, grid_, std::move(channels)),
      timers_(control_, clock) {}

// The flag is set first so that Begin_Opros runs with the new state, also when polling is switched
// off.
void OperatorServices::Set_Opros(bool on) {
    control_.Opros_On = on;
    control_.Begin_Opros();
}

int32_t OperatorServices::Add_Meter(int row_selected, const MeterEdit& edit) {
    Tables& tables = control_.tables;
    const auto lock = control_.guard.Write();
    int32_t slot = Append_Meter_Slot(tables);
    edit(tables.Meters[Index(slot)], tables.Telefony[Index(slot)], tables.Kol_SET4TM);
    // Row r stands for slot r + 1, so the new meter lands in slot r + 2. If it was appended as
    // slot 6 and row 1 is selected, it moves to slot 3. With no row selected (-1), or a row past
    // the earlier meters, it stays last.
    if (row_selected >= 0 && row_selected < slot - 1) {
        Place_After_Selected(tables, row_selected);
        slot = row_selected + 2;
    }
    return slot;
}

// The slot must exist already; Prepare_Meter_Slot can make it.
void OperatorServices::Change_Meter(int32_t slot, const MeterEdit& edit) {
    Tables& tables = control_.tables;
    const auto lock = control_.guard.Write();
    edit(tables.Meters[Index(slot)], tables.Telefony[Index(slot)], tables.Kol_SET4TM);
}

void OperatorServices::Prepare_Meter_Slot(int32_t slot) {
    const auto lock = control_.guard.Write();
    Ensure_Meter_Slot(control_.tables, slot);
}

void OperatorServices::Apply_Settings(const Settings& settings) {
    {
        // The lock covers only the assignment, so threads waiting for it are not held up by the
        // file work below.
        const auto lock = control_.guard.Write();
        control_.settings = settings;
    }
    // Save_Settings also deletes "SEB_2.val": its values may no longer fit the meters.
    Save_Settings(settings, control_.File(kSettingsFileName), control_.File(kValueFileName));
}

void OperatorServices::Delete_Meter(int32_t slot) {
    const auto lock = control_.guard.Write();
    // The qualifier is needed: inside the class the plain name finds this method, not the function
    // that edits the tables.
    trelmo::Delete_Meter(control_.tables, slot);
}

void OperatorServices::Copy_Meter(int32_t slot) {
    const auto lock = control_.guard.Write();
    // bounded(99) yields 0 to 98.
    trelmo::Copy_Meter(control_.tables, slot, QRandomGenerator::global()->bounded(kCopySuffixes));
}

int32_t OperatorServices::Modem_Count() const {
    const std::lock_guard hold(control_.modems.lock);
    return control_.modems.Kol_Modems;
}

std::vector<TGSMmodem> OperatorServices::Modems() const {
    const ModemList& list = control_.modems;
    const std::lock_guard hold(list.lock);
    // Modems are numbered from 1, so element 0 is skipped. With three modems, elements 1 to 3 are
    // copied and modem 1 comes first in the result; with none the result is empty.
    return {list.Modems.begin() + 1, list.Modems.begin() + 1 + list.Kol_Modems};
}

TGSMmodem OperatorServices::Modem(int32_t nomer) const {
    const std::lock_guard hold(control_.modems.lock);
    // at throws for a number outside the table, but a number above the count and inside the table
    // still returns an unused record.
    return control_.modems.Modems.at(Index(nomer));
}

int32_t OperatorServices::Add_Modem(const ModemEdit& edit) {
    ModemList& list = control_.modems;
    const std::lock_guard hold(list.lock);
    const int32_t nomer = Append_Modem(list);
    // With a full table the number is 0 and the edit is not called, so record 0 stays untouched.
    if (nomer > 0)
        edit(list.Modems[Index(nomer)], list.Kol_Modems);
    return nomer;
}

void OperatorServices::Change_Modem(int32_t nomer, const ModemEdit& edit) {
    ModemList& list = control_.modems;
    const std::lock_guard hold(list.lock);
    edit(list.Modems[Index(nomer)], list.Kol_Modems);
}

// The last modem moves into the gap: with five modems, deleting number 2 makes the old number 5
// the new number 2. Numbers kept from before may then mean another modem.
void OperatorServices::Delete_Modem(int32_t nomer) {
    const std::lock_guard hold(control_.modems.lock);
    trelmo::Delete_Modem(control_.modems, nomer);
}

void OperatorServices::Replace_Groups(PollingGroups groups) {
    // Stored before the save, which is given only the kind of list and the path.
    control_.groups = std::move(groups);
    // The operator has just made the group list: it is saved on purpose.
    control_.Save_List_As(ProgramFile::GroupList, control_.File(kGroupFileName));
}

void OperatorServices::Open_Meter_List(const std::string& path) {
    const auto lock = control_.guard.Write();
    // After a partial read the hold stays, so the program's own file is not replaced by a
    // shortened list.
    if (Load_Cfg(control_.tables, path).complete)
        control_.Release(ProgramFile::MeterList);
}

void OperatorServices::Open_Modem_List(const std::string& path) {
    // Load_Modems takes the list's lock itself.
    if (Load_Modems(control_.modems, path).complete)
        control_.Release(ProgramFile::ModemList);
}

}  // namespace trelmo
