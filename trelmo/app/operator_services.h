#pragma once
// What the operator window asks of the program: polling switched on and off, the list files opened
// and saved, and the operator's edits of meters, modems and groups, each under the lock its table
// needs while polling runs. The window reads the tables to show them (on the main thread, where reads
// need no lock) and changes them only through here.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "trelmo/app/channel_factory.h"
#include "trelmo/app/main_thread_call.h"
#include "trelmo/app/polling_control.h"
#include "trelmo/app/polling_timers.h"
#include "trelmo/gsm/modem_list.h"
#include "trelmo/model/polling_group.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/grid_writer.h"

namespace trelmo {

class OperatorServices {
  public:
    // Fills a meter record and its telephone record; the count is the meters' count after the edit.
    using MeterEdit = std::function<void(TSET4TM&, TNomerTelefona&, int32_t Kol_SET4TM)>;
    // Fills a modem record; the count is the modems' count after the edit.
    using ModemEdit = std::function<void(TGSMmodem&, int32_t Kol_Modems)>;

    // As PollingControl; the clock and call must outlive the services.
    OperatorServices(std::filesystem::path program_dir, platform::TimeSource& clock,
                     MainThreadCall& main_thread, ChannelFactory channels = {});
    OperatorServices(const OperatorServices&) = delete;
    OperatorServices& operator=(const OperatorServices&) = delete;

    // The grid the value bridge writes into, or nullptr while there is none (the window is gone).
    void Attach_Grid(GridWriter* grid) { grid_.Attach(grid); }

    // What the program's main wires to the OPC server.
    PollingControl& Control() { return control_; }
    // What the window shows.
    const PollingControl& View() const { return control_; }

    void Start_Up() { control_.Start_Up(); }
    // The 500 ms and 1 s timers; `after_step` follows each 500 ms step.
    void Start_Timers(std::function<void()> after_step) { timers_.Start(std::move(after_step)); }
    void Stop_Timers() { timers_.Stop(); }
    // Starts or stops polling.
    void Set_Opros(bool on);
    void Request_Profiles() { control_.Request_Profiles(); }
    // Saves every list and the values and ends the threads (the window is closing).
    void Exit() { control_.Exit(); }

    // A new meter from `edit`, placed after list row `row_selected` when that is a meter before the
    // last one. Returns its slot.
    int32_t Add_Meter(int row_selected, const MeterEdit& edit);
    void Change_Meter(int32_t slot, const MeterEdit& edit);
    // Makes slot `slot` exist (blank) for the meter dialog, without counting it.
    void Prepare_Meter_Slot(int32_t slot);
    void Delete_Meter(int32_t slot);
    // A copy of meter `slot` under a name with a random suffix, after it.
    void Copy_Meter(int32_t slot);

    int32_t Modem_Count() const;
    // Copies, taken under the list's lock; Modem(nomer) must exist.
    std::vector<TGSMmodem> Modems() const;
    TGSMmodem Modem(int32_t nomer) const;
    // A new modem from `edit`; 0 when the table is full.
    int32_t Add_Modem(const ModemEdit& edit);
    void Change_Modem(int32_t nomer, const ModemEdit& edit);
    void Delete_Modem(int32_t nomer);

    // Sets P_S_Q_kVt and rebuilds the catalogue with its units.
    void Change_Units(bool P_S_Q_kVt) { control_.Change_Units(P_S_Q_kVt); }
    // The settings the meter dialog confirmed, written to "cnf.ini" (which deletes "SEB_2.val").
    void Apply_Settings(const Settings& settings);

    // The operator's new group list, saved at once.
    void Replace_Groups(PollingGroups groups);

    // Opens a list file; one read whole lets the program's own file be saved over again.
    void Open_Meter_List(const std::string& path);
    void Open_Modem_List(const std::string& path);
    bool Save(ProgramFile file) { return control_.Save(file); }
    bool Save_List_As(ProgramFile file, const std::string& path) { return control_.Save_List_As(file, path); }

  private:
    // The window's grid when there is one.
    class GridLink final : public GridWriter {
      public:
        void Attach(GridWriter* grid) { grid_ = grid; }
        int32_t Selected_Meter() const override { return grid_ != nullptr ? grid_->Selected_Meter() : 0; }
        bool Showing() const override { return grid_ != nullptr && grid_->Showing(); }
        int32_t Row_Count() const override { return grid_ != nullptr ? grid_->Row_Count() : 0; }
        void Set_Cell(int32_t column, int32_t row, const std::string& text) override {
            if (grid_ != nullptr)
                grid_->Set_Cell(column, row, text);
        }

      private:
        GridWriter* grid_ = nullptr;
    };

    GridLink grid_;
    PollingControl control_;
    PollingTimers timers_;
};

}  // namespace trelmo
