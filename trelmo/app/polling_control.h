#pragma once
// The owner of polling, as the main window runs it: start-up, start and stop of polling runs (one
// thread per channel), the wall-clock schedules of the timers, and exit. Main thread only, except
// where a polling thread publishes: that goes through the MainThreadCall.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/serial/device_name.h"
#include "trelmo/app/channel_factory.h"
#include "trelmo/app/group_schedule.h"
#include "trelmo/app/guarded_tables.h"
#include "trelmo/app/main_thread_call.h"
#include "trelmo/app/write_health.h"
#include "trelmo/gsm/modem_list.h"
#include "trelmo/handoff/handoff_queue.h"
#include "trelmo/handoff/handoff_timer.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/meter/value_sink.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/polling_group.h"
#include "trelmo/model/settings.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/grid_writer.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/opc/tag_context.h"
#include "trelmo/web/web_server.h"

namespace trelmo {

// The files the program saves in its folder.
enum class ProgramFile { MeterList, ModemList, GroupList, Values };

class PollingControl final : private ValueSink {
  public:
    // How long a new run waits for the threads of a stopped run to release their ports.
    static constexpr std::chrono::seconds kPortReleaseWait{10};
    // How soon hand-off blocks that could not be written are tried again.
    static constexpr std::chrono::minutes kHandoffRetry{1};

    // The lists, settings and logs live in `program_dir`. Without `channels` the threads get the real
    // serial and TCP channels. The clock, call and grid must outlive the control.
    PollingControl(std::filesystem::path program_dir, platform::TimeSource& clock,
                   MainThreadCall& main_thread, GridWriter& grid, ChannelFactory channels = {});
    // Ends and joins every thread still running.
    ~PollingControl() override;
    PollingControl(const PollingControl&) = delete;
    PollingControl& operator=(const PollingControl&) = delete;

    // The program's start: removes temporary files that saves of ended processes left, loads
    // "SEB_2.cfg", "SEB_2.gsm", "SEB_2.gr" and "cnf.ini", builds the catalogue, starts polling when a
    // meter exists, marks the tags not read yet and loads "SEB_2.val". A list file that exists but
    // was not read whole is kept: its bytes are copied to "<name>.bad-<date-time>", the log and
    // standard error say which line and why (List_Warnings for the window), and the program does not
    // save over it (nor over "SEB_2.val" while it is the meter list) until the operator saves that
    // list on purpose (Save_List_As).
    void Start_Up();

    // Starts or stops polling as Opros_On says.
    void Begin_Opros();
    // A new run: sizes the tables, numbers the tags, saves the meter list and starts one thread per
    // channel. Waits (at most kPortReleaseWait) for the threads of a stopped run to end first. Then
    // enables the hand-off timer as the settings say and, with UseWebServer on, starts the web server
    // (or moves it to a changed port); a server that cannot start is only logged.
    void Start_Opros();
    // Asks every thread of the run to end and returns at once; they are joined once they have ended.
    // Disables the hand-off timer; the web server keeps serving.
    void Stop_Opros();

    // The 500 ms timer: the value file in second 0 of even minutes, the polling groups, the joining
    // of ended threads of stopped runs, and a hand-off pass whenever its period has ended.
    void Timer_Step(double now);
    // The 1 s timer: the profile download schedules.
    void Profile_Step(double now);
    // A profile download from every meter of the run; nothing while polling is off.
    void Request_Profiles();
    // Sets P_S_Q_kVt and rebuilds the catalogue with its units, as the meter dialog does at once.
    void Change_Units(bool P_S_Q_kVt);

    // Saves "SEB_2.cfg", "SEB_2.gsm", "SEB_2.gr" and "SEB_2.val" (but none that is held), writes the
    // hand-off blocks still waiting, then ends and joins every thread. The threads' last publications
    // are served (and dropped) meanwhile, so none waits for ever.
    void Exit();

    // Saves a file of the program folder unless a list cut at start-up holds it. A failed save is
    // logged once per change of state. True when saved.
    bool Save(ProgramFile file);
    // The operator's save of a list to `path`: saved even when held; saving to the program's own
    // file ends its hold. Failures are logged as for Save. True when saved.
    bool Save_List_As(ProgramFile file, const std::string& path);
    // The list now in memory is another one (the operator opened a list read whole): the program's
    // own file may be saved over again.
    void Release(ProgramFile file);
    bool Held(ProgramFile file) const;
    // What the operator is to be told about lists cut at start-up, one text each.
    const std::vector<std::string>& List_Warnings() const { return list_warnings_; }

    // The main thread's half of a publication: stores it when it comes from the current run.
    PublishResult Store(const Publication& p);

    RunThreads Threads() const { return threads_; }
    int32_t Kol_Threads() const { return static_cast<int32_t>(threads_.size()); }
    // Threads of stopped runs that have not ended yet.
    std::size_t Ending_Threads() const { return ending_.size(); }
    // A file of the program folder.
    std::string File(const std::string& name) const;
    // What the OPC server's handlers reach of this control: its tables, run and catalogue, and the
    // main thread through its call; the control must outlive the handlers' use of it.
    TagContext Opc_Context();

    // The web server's pages read the tables on their own threads: every change of them takes the
    // guard's write side (reads on the main thread need nothing).
    TablesGuard guard;
    std::atomic<bool> Opros_On{false};
    // The start gate: the threads of a run wait for it until all of them exist.
    std::atomic<bool> Opros_Started{false};
    Tables tables;
    PollingGroups groups;
    // The GSM modems; the polling threads of their ports write their run-time fields (see its lock).
    ModemList modems;
    Settings settings;
    platform::DeviceNameTable device_names;
    std::shared_ptr<const Catalogue> Params;

  private:
    // Polling threads publish here.
    PublishResult Publish(const Publication& p) override;

    // Call with the guard held.
    void Build_Catalogue();
    void Create_Threads();
    void Start_Web_Server();
    void Handoff_Step(double now);
    // A line in "error_set4.log" for a failure that is not an exception.
    void Log_Failure(const std::string& message, const std::string& source);
    // The same, also on standard error: said even when the log cannot be written (a full disk).
    void Report(const std::string& message);
    // A write of `file` ended with `failure` (empty: it worked).
    void Note_Write(const std::string& file, const std::string& failure);
    void Note_Handoff(const HandoffWrite& result);
    // A list file read at start-up: kept and held when cut.
    void Check_List(ProgramFile file, const ListRead& read);
    // Writes the file to `path`; empty when saved, else why not.
    std::string Write_File(ProgramFile file, const std::string& path);
    void Groups_Step(double now);
    // Moves the run's threads to the ending ones, asking each to stop.
    void End_Run();
    // Serves the ending threads' publications until they have all ended or `limit` has passed, then
    // joins those that have ended.
    void Wait_For_Ending(std::optional<std::chrono::milliseconds> limit);
    void Join_Ended();

    std::filesystem::path program_dir_;
    platform::TimeSource& clock_;
    MainThreadCall& main_thread_;
    GridWriter& grid_;
    ChannelFactory channels_;
    std::vector<std::unique_ptr<TOpros_device>> threads_;
    std::vector<std::unique_ptr<TOpros_device>> ending_;
    // The run the current threads are made for; a run's end moves it on, so publications still
    // coming from its threads are dropped. Polling threads read it.
    std::atomic<uint64_t> run_{0};
    HandoffTimer handoff_timer_;
    HandoffQueue handoff_{program_dir_};
    std::chrono::steady_clock::time_point handoff_retry_at_{};
    WriteHealth write_health_;
    std::set<ProgramFile> held_;
    std::vector<std::string> list_warnings_;
    GuardedTables web_tables_{guard, tables, Params};
    // Last, so it stops serving before the tables it reads go.
    WebServer web_server_;
};

}  // namespace trelmo
