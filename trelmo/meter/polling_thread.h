#pragma once
// A polling thread: one per channel (a serial port, or an IP address and TCP port), made from the
// plan of its run. It walks its copies of the channel's meters, sends the link check and one request
// per selected parameter, publishes every value through the ValueSink, serves power profile
// requests between meters and drives the modem calls for meters behind a GSM modem.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "trelmo/meter/answer_state.h"
#include "trelmo/meter/channel.h"
#include "trelmo/meter/exchange_log.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/profile_records.h"
#include "trelmo/meter/thread_plan.h"
#include "trelmo/meter/value_sink.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/meter_record.h"
#include "trelmo/model/settings.h"
#include "trelmo/model/telephone.h"

namespace trelmo {

// What a polling thread takes from the program.
struct PollingContext {
    ValueSink& sink;
    platform::TimeSource& clock;
    // Each thread holds its own reference: a new polling run may rebuild the catalogue while a
    // thread of the old run still finishes its step.
    std::shared_ptr<const Catalogue> catalogue;
    Settings settings;
    const std::atomic<bool>& Opros_Started;  // the start gate: every thread of the run exists
    const std::atomic<bool>& Opros_On;       // polling is on (the modem dialogue stops when it goes off)
    std::string program_dir;                 // "profils" and the profile download copies go below it
    uint64_t run;                            // the polling run the thread is made for
};

class TOpros_device {
  public:
    // The log, the modem link and the channel belong to the thread. The channel may keep references
    // to the other two: it is destroyed first. Pass a do-nothing log when exchange logging is off.
    TOpros_device(PollingContext context, ThreadPlan plan, std::unique_ptr<ExchangeLog> log,
                  std::unique_ptr<ModemLink> modem, std::unique_ptr<Channel> channel);
    // Stops and joins a thread still running.
    ~TOpros_device();
    TOpros_device(const TOpros_device&) = delete;
    TOpros_device& operator=(const TOpros_device&) = delete;

    // Launches the thread.
    void Start();
    // Asks the thread to stop and returns at once. The thread notices it between requests and within
    // every pause, so it ends within a few seconds plus one exchange.
    void Terminate();
    bool Terminated() const { return terminate_requested_; }
    // The thread body has returned (or the thread was never started).
    bool Finished() const { return finished_; }
    // Waits for the thread to end; the program joins every thread it started.
    void Join();
    // Names the thread's publications.
    PublisherId Publisher() const { return {Number_of_Thread, context_.run}; }

    int32_t Number() const { return Number_of_Thread; }
    const ChannelAddress& Address() const { return address_; }
    int32_t Kol_Devices_In_Thread() const { return static_cast<int32_t>(SET4_Thread.size()) - 1; }
    // The copy in a slot 1..Kol_Devices_In_Thread, or none. Other threads may read only the fields
    // fixed for the run and the request flags.
    const TSET4TM* Meter_Copy(int32_t slot) const;
    // The telephone number of a slot's meter; empty for a direct line or a slot out of range.
    const std::string& Telephone_Number(int32_t slot) const;
    // Telephone groups in slots 1..: fixed for the run but for their Must_connect flags.
    const std::vector<TGroupTelefons>& Telephone_Groups() const { return Array_nom_telef; }
    // Some meter of the thread allows automatic polling.
    bool Opros_avtomat() const { return Opros_avtomat_; }
    // On-request mode: the thread polls only meters asked for. The thread's own; read it from
    // another thread only once this one has ended.
    bool On_Request() const { return All_DEVs_opros_po_zaprosu; }

    // Requests from other threads: single flag stores, no lock. A slot out of range is ignored.
    // Asks for a poll of a slot's meter.
    void Request_Poll(int32_t slot);
    // Withdraws the request for a slot's meter.
    void Withdraw_Poll(int32_t slot);
    // Marks or unmarks the calls to `NomerTelefona` for the next pass.
    void Mark_Calls(const std::string& NomerTelefona, bool connect);
    // A poll and a profile download from every meter of the thread.
    void Request_Profiles();

    std::atomic<bool> Must_opros_thread{false};
    std::atomic<bool> Must_End_Opros{false};

  private:
    void Run();
    void Cycle();
    void Bind_Modem();
    // What the modem dialogue sees of this thread.
    ModemCall Modem_Call();
    void Direct_Pass();
    void Telephone_Pass();
    void Poll_Slot(int32_t slot);
    // Open_Port, noting a failure for the back-off at the end of the cycle.
    bool Open_Channel();
    void Back_Off_After_Failed_Open();
    void Opros_Dev();
    // Both false when the thread was asked to stop.
    bool Link_Check(TSET4TM& meter);
    bool Poll_Parameter(TSET4TM& meter, int32_t j);
    std::string Exchange(const std::string& request);
    void Out_Value(int32_t GlobNomerPerem, double value, int32_t tag, int32_t selection_index);
    // Pauses in short steps; false when the thread was asked to stop.
    bool Pause(std::chrono::milliseconds duration);
    void Pause_Between_Passes();

    PollingContext context_;
    const int32_t Number_of_Thread;
    const ChannelAddress address_;
    // Meter and telephone copies in slots 1..Kol_Devices_In_Thread; the set is fixed for the run.
    std::vector<TSET4TM> SET4_Thread;
    const std::vector<TNomerTelefona> NomerTelefona_Thread;
    const int32_t first_call_item_;  // the telephone items are numbered from it + 1
    const bool Opros_avtomat_;
    // Built once: other threads set Must_connect in these groups while the thread runs.
    std::vector<TGroupTelefons> Array_nom_telef;

    // State of the cycle.
    bool All_DEVs_opros_po_zaprosu = false;
    int32_t nomer_gsm_modem = 0;
    std::string Tek_Nomer_telefona;
    std::string Tek_Stroka_inicializ;
    bool connect_GSM = false;
    bool thread_GSM_Alarm = false;
    int32_t Tekush_Nomer = 0;
    bool Main_Alarm = false;  // the link check of the current meter failed
    AnswerState Answer;       // sr, Alarm, FlagError, New_String_ValueInThread, E_peresch
    // Catalogue entries already filled in this meter's poll by a group answer.
    std::array<bool, kMaxParams + 1> TypParOproshen{};
    // Power profile of the meter being downloaded.
    ProfileRecords Profil;
    std::unique_ptr<ExchangeLog> log_;
    std::unique_ptr<ModemLink> modem_;
    std::unique_ptr<Channel> channel_;
    // A port that cannot be opened is tried again after a pause that grows up to a limit; zero while
    // the port opens.
    std::chrono::milliseconds open_backoff_{0};
    bool open_failed_ = false;  // in the current cycle
    std::atomic<bool> terminate_requested_{false};
    std::atomic<bool> finished_{true};
    std::thread thread_;
};

}  // namespace trelmo
