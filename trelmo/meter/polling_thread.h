#pragma once
// A polling thread: one per channel (a serial port, or an IP address and TCP port). It walks its
// copies of the channel's meters, sends the link check and one request per selected parameter,
// publishes every value through the ValueSink, serves power profile requests between meters and
// drives the modem calls for meters behind a GSM modem.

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
    TOpros_device(PollingContext context, std::unique_ptr<ExchangeLog> log, std::unique_ptr<ModemLink> modem,
                  std::unique_ptr<Channel> channel);
    // Stops and joins a thread still running.
    ~TOpros_device();
    TOpros_device(const TOpros_device&) = delete;
    TOpros_device& operator=(const TOpros_device&) = delete;

    // Launches the thread. Fill the fields below first; they are not to be resized afterwards.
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

    // Filled by the creator before Start().
    int32_t Number_of_Thread = 0;
    std::string Port;  // channel text: serial device or IP address
    int32_t Port_TCP_Thread = 0;
    int32_t RTU_TCP_Thread = 0;  // 1: TCP channel
    std::string Host_Thread;
    int32_t Port_Thread = 0;
    std::vector<TSET4TM> SET4_Thread;                  // meter copies in slots 1..Kol_Devices_In_Thread
    std::vector<TNomerTelefona> NomerTelefona_Thread;  // telephone copies, same slots
    int32_t Kol_Devices_In_Thread = 0;
    int32_t Kol_SET4TM_temp = 0;
    int32_t Kol_params_SET4TM_temp = kMaxParams;
    int32_t kol_Group_oprosa_temp = 0;
    bool Opros_avtomat = false;  // some meter of the thread allows automatic polling

    // Request flags, set by other threads.
    std::atomic<bool> Must_opros_thread{false};
    std::atomic<bool> Must_End_Opros{false};

    bool All_DEVs_opros_po_zaprosu = false;  // on-request mode

    // Modem call state.
    int32_t nomer_gsm_modem = 0;
    // Telephone groups in slots 1..Kol_Array_nom_telef, built by Start() and fixed for the run, so
    // other threads may set Must_connect while the thread runs.
    std::vector<TGroupTelefons> Array_nom_telef;
    int32_t Kol_Array_nom_telef = 0;
    std::string Tek_Nomer_telefona;
    std::string Tek_Stroka_inicializ;
    bool connect_GSM = false;
    bool thread_GSM_Alarm = false;

    // Power profile of the meter being downloaded.
    ProfileRecords Profil;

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
    // State of the cycle.
    int32_t Tekush_Nomer = 0;
    bool Main_Alarm = false;  // the link check of the current meter failed
    AnswerState Answer;       // sr, Alarm, FlagError, New_String_ValueInThread, E_peresch
    // Catalogue entries already filled in this meter's poll by a group answer.
    std::array<bool, kMaxParams + 1> TypParOproshen{};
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
