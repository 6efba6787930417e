/*
 * Runs the polling loop of one channel: each cycle binds the modem, opens the port, turns the
 * meters' request flags into one decision to poll, and makes either a direct pass over the slots
 * or a pass number by number. Both passes end in Opros_Dev, which takes one meter through link
 * check, parameters and power profile and hands the results to Out_Value. The steps share Answer,
 * Tekush_Nomer and TypParOproshen, so their order matters. Other threads act only by setting
 * flags, which the loop reads between steps. Faults are caught per meter, per cycle and per
 * thread, so a fault in one meter's poll does not end the loop.
 */
#include "trelmo/meter/polling_thread.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/codepage/cp1251.h"
#include "platform/datetime/ole_date.h"
#include "trelmo/meter/answer_decoder.h"
#include "trelmo/meter/exchange_log_file.h"
#include "trelmo/meter/frame.h"
#include "trelmo/meter/profile_download.h"
#include "trelmo/meter/telephone_list.h"

namespace trelmo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kPauseStep{100};  // how often a pause looks for a stop request
// With kPauseStep this bounds the wait at the start gate: 150 checks of 100 ms are 15 seconds,
// after which the thread goes on even if the gate is still closed.
constexpr int kStartGateChecks = 150;
constexpr milliseconds kOnRequestIdle{100};
constexpr int kPasswordLength = 5;
constexpr int32_t kSlowExchange = 1500;  // Timeout_Obmen above it gets a pause before the poll time
// A device that is missing, or not ours to open, stays so for a while: trying it again after only the
// 1 ms pauses of the cycle keeps a core busy for nothing. An adapter plugged back in is found within
// the longest pause.
constexpr seconds kFirstOpenBackoff{1};
constexpr seconds kLongestOpenBackoff{30};

// Slot 0 holds no meter, so the search starts at slot 1. The vector must not be empty, which the
// constructor tests before it calls this, because its initialisers run ahead of the check in its
// body.
bool Any_Automatic(const std::vector<TSET4TM>& meters) {
    return std::any_of(meters.begin() + 1, meters.end(),
                       [](const TSET4TM& meter) { return !meter.Zapret_Avto_Opros; });
}

}  // namespace

TOpros_device::TOpros_device(PollingContext context, ThreadPlan plan, std::unique_ptr<ExchangeLog> log,
                             std::unique_ptr<ModemLink> modem, std::unique_ptr<Channel> channel)
    : context_(std::move(context)),
      Number_of_Thread(plan.Number_of_Thread),
      address_(std::move(plan.channel)),
      SET4_Thread(std::move(plan.SET4_Thread)),
      NomerTelefona_Thread(std::move(plan.NomerTelefona_Thread)),
      first_call_item_((plan.Kol_SET4TM_temp + 1) * plan.Kol_params_SET4TM_temp + plan.kol_Group_oprosa_temp),
      Opros_avtomat_(!SET4_Thread.empty() && Any_Automatic(SET4_Thread)),
      log_(std::move(log)),
      modem_(std::move(modem)),
      channel_(std::move(channel)) {
    // One slot number indexes both vectors, so their sizes must match. An empty meter vector would
    // also make Kol_Devices_In_Thread return -1.
    if (SET4_Thread.empty() || NomerTelefona_Thread.size() != SET4_Thread.size())
        throw std::logic_error("polling thread planned without a telephone copy for each meter slot");
    Array_nom_telef = Make_Telef_List(NomerTelefona_Thread, Kol_Devices_In_Thread());
}

TOpros_device::~TOpros_device() {
    Terminate();
    Join();
}

const TSET4TM* TOpros_device::Meter_Copy(int32_t slot) const {
    if (slot < 1 || slot > Kol_Devices_In_Thread())
        return nullptr;
    return &SET4_Thread[static_cast<std::size_t>(slot)];
}

// Returns a reference, so the empty result has to be a static string that outlives the call.
const std::string& TOpros_device::Telephone_Number(int32_t slot) const {
    static const std::string none;
    return Meter_Copy(slot) ? NomerTelefona_Thread[static_cast<std::size_t>(slot)].NomerTelefona : none;
}

void TOpros_device::Request_Poll(int32_t slot) {
    if (Meter_Copy(slot) == nullptr)
        return;
    // The meter's flag is the lasting record of the request. Must_opros_thread only makes the
    // thread look sooner, and Cycle raises it again from the meter flags.
    SET4_Thread[static_cast<std::size_t>(slot)].Must_Opros_Data = true;
    Must_opros_thread = true;
}

void TOpros_device::Withdraw_Poll(int32_t slot) {
    if (Meter_Copy(slot) != nullptr)
        SET4_Thread[static_cast<std::size_t>(slot)].Must_Opros_Data = false;
}

void TOpros_device::Mark_Calls(const std::string& NomerTelefona, bool connect) {
    for (std::size_t r = 1; r < Array_nom_telef.size(); ++r)
        if (Array_nom_telef[r].NomerTelefona == NomerTelefona)
            Array_nom_telef[r].Must_connect = connect;
}

void TOpros_device::Request_Profiles() {
    Must_opros_thread = true;
    for (std::size_t slot = 1; slot < SET4_Thread.size(); ++slot) {
        // The profile flag alone would not do: Opros_Dev leaves a meter barred from automatic
        // polling before it reaches Check_Profil, unless Must_Opros_Data is set.
        SET4_Thread[slot].Must_Opros_Data = true;
        SET4_Thread[slot].MustGetProfil1 = true;
    }
}

void TOpros_device::Start() {
    // Cleared before the launch, so that Finished() cannot report an end before the new thread has
    // run its first instruction.
    finished_ = false;
    thread_ = std::thread([this] {
        try {
            Run();
        } catch (const std::exception& e) {
            // A fault of the channel's start or close ends this thread only, not the program.
            Write_Stamped_Line(*log_, context_.clock, std::string(" ") + e.what());
        }
        finished_ = true;
    });
}

void TOpros_device::Terminate() {
    terminate_requested_ = true;
}

void TOpros_device::Join() {
    // A thread never started or already joined is not joinable, and join() would throw on it. The
    // test lets the destructor call Join after the program already has.
    if (thread_.joinable())
        thread_.join();
}

void TOpros_device::Run() {
    Write_Stamped_Line(*log_, context_.clock, " Start Thread ");
    channel_->Start();
    for (int32_t slot = 1; slot <= Kol_Devices_In_Thread(); ++slot)
        for (TE_z& e : SET4_Thread[slot].E_z)
            e.Flag = 0;
    for (int i = 0; i < kStartGateChecks && !context_.Opros_Started && !Terminated(); ++i)
        context_.clock.Sleep(kPauseStep);
    if (!Opros_avtomat_)
        All_DEVs_opros_po_zaprosu = true;
    Answer.Alarm = false;

    // The binding comes first because Begin_Session and the test below work on the modem number it
    // finds.
    Bind_Modem();
    modem_->Begin_Session(nomer_gsm_modem);
    if (nomer_gsm_modem != 0 && modem_->Calls_Several_Numbers(nomer_gsm_modem) && Kol_Devices_In_Thread() > 0)
        Tek_Nomer_telefona = NomerTelefona_Thread[1].NomerTelefona;
    connect_GSM = true;

    while (!Terminated()) {
        try {
            Cycle();
        } catch (const std::exception& e) {
            // Whatever broke this pass (a channel or file fault), the next one starts afresh.
            Write_Stamped_Line(*log_, context_.clock, std::string(" ") + e.what());
            // Keeps a lasting fault from spinning the loop and flooding the log. The exception
            // skipped the end of Cycle, so Must_opros_thread and open_failed_ carry over into the
            // next cycle.
            Pause(seconds(1));
        }
    }
    channel_->Close();
    Write_Stamped_Line(*log_, context_.clock, " End Thread ");
}

void TOpros_device::Cycle() {
    if (!Opros_avtomat_)
        All_DEVs_opros_po_zaprosu = true;
    Bind_Modem();
    modem_->Check_Registration(Modem_Call());
    Tekush_Nomer = 1;
    if (Kol_Devices_In_Thread() > 0 && Open_Channel())
        channel_->Setup_Port(SET4_Thread[1]);  // a failure shows at the meter's own poll

    // Rebuilds the thread flag from the meters, so clearing it at the end of a cycle loses
    // nothing. A meter asked for after its slot was passed, or whose port would not open, still
    // has its own flag set and brings about another pass.
    for (int32_t slot = 1; slot <= Kol_Devices_In_Thread(); ++slot)
        if (SET4_Thread[slot].Must_Opros_Data)
            Must_opros_thread = true;
    if (!All_DEVs_opros_po_zaprosu || Must_opros_thread) {
        if (nomer_gsm_modem != 0 && modem_->Calls_Several_Numbers(nomer_gsm_modem))
            Telephone_Pass();
        else
            Direct_Pass();
    }
    Must_opros_thread = false;
    if (All_DEVs_opros_po_zaprosu)
        Pause(kOnRequestIdle);
    // Done once after the pass, however many meters met the closed port, so the pause grows by one
    // step per cycle.
    if (open_failed_)
        Back_Off_After_Failed_Open();
}

bool TOpros_device::Open_Channel() {
    if (!channel_->Open_Port()) {
        open_failed_ = true;
        return false;
    }
    // A back-off above zero means an outage has been reported, so the first successful open
    // reports its end and resets the pause.
    if (open_backoff_ > milliseconds::zero()) {
        open_backoff_ = milliseconds::zero();
        Write_Stamped_Line(*log_, context_.clock, " Порт " + address_.Port + " открыт ");
    }
    return true;
}

void TOpros_device::Back_Off_After_Failed_Open() {
    open_failed_ = false;
    if (open_backoff_ == milliseconds::zero()) {
        // Said once for the whole outage, not at every attempt.
        const std::string text = " Порт " + address_.Port + " не открывается (" + channel_->Open_Error() +
                                 "), повтор через " + std::to_string(kFirstOpenBackoff.count()) + ".." +
                                 std::to_string(kLongestOpenBackoff.count()) + " с ";
        Write_Stamped_Line(*log_, context_.clock, text);
        // Also sent to standard error, since the thread's log may be one that writes nothing.
        std::fprintf(stderr, "Thread%d:%s\n", Number_of_Thread, text.c_str());
        open_backoff_ = kFirstOpenBackoff;
    } else {
        // Successive pauses are 1, 2, 4, 8, 16 and then 30 seconds, as 32 is cut to the limit.
        // Only a stop request shortens them.
        open_backoff_ = std::min<milliseconds>(open_backoff_ * 2, kLongestOpenBackoff);
    }
    Pause(open_backoff_);
}

void TOpros_device::Bind_Modem() {
    nomer_gsm_modem = modem_->Find_Modem(address_.Port, Number_of_Thread);
}

// The result refers to the thread's own members, so the dialogue sees a stop or a new request
// while it runs. It must not outlive this object.
ModemCall TOpros_device::Modem_Call() {
    return ModemCall{*channel_,
                     context_.clock,
                     Number_of_Thread,
                     [this] { return context_.Opros_On && !Terminated(); },
                     Tek_Nomer_telefona,
                     Tek_Stroka_inicializ,
                     All_DEVs_opros_po_zaprosu,
                     Must_opros_thread};
}

void TOpros_device::Direct_Pass() {
    modem_->Check_Registration(Modem_Call());
    connect_GSM = modem_->Dial(Modem_Call());
    for (int32_t slot = 1; slot <= Kol_Devices_In_Thread() && !Terminated(); ++slot) {
        Pause(milliseconds(1));
        // The result of Dial is not used as an alarm here: without a modem NoModemLink returns
        // false, yet the meters on the direct line must still be polled.
        thread_GSM_Alarm = false;
        Poll_Slot(slot);
    }
    Pause_Between_Passes();
    modem_->Finish_Pass(Modem_Call());
}

void TOpros_device::Telephone_Pass() {
    const auto groups = static_cast<int32_t>(Array_nom_telef.size()) - 1;
    for (int32_t r = 1; r <= groups && !Terminated(); ++r) {
        TGroupTelefons& group = Array_nom_telef[r];
        const TSET4TM& first_meter = SET4_Thread[group.arr[1]];
        group.Must_connect = false;
        Tek_Nomer_telefona = group.NomerTelefona;
        Tek_Stroka_inicializ = group.Strokainicializacii;
        for (int32_t k = 1; k <= group.Kol_dev_on_telefon; ++k)
            if (SET4_Thread[group.arr[k]].Must_Opros_Data)
                group.Must_connect = true;

        // An automatic thread calls every number, while in on-request mode a number is called only
        // if one of its meters has a request.
        const bool call = !All_DEVs_opros_po_zaprosu || group.Must_connect;
        // A number not called this pass is not connected, whatever the previous number's call did.
        connect_GSM = false;
        if (call) {
            // The AT dialogue needs the modem's time-outs. The meter's are put back before any
            // frame is exchanged, and the same switch surrounds Finish_Pass below.
            channel_->Set_Timeouts(TimeoutMode::Modem, first_meter);
            Must_End_Opros = false;
            connect_GSM = modem_->Dial(Modem_Call());
            channel_->Set_Timeouts(TimeoutMode::Meter, first_meter);
        }
        // The item is 0 for a call that is up and 1 otherwise, also for a number not called. With
        // 3 meters, 50 parameters and 2 groups in the plan, first_call_item_ is (3 + 1) * 50 + 2 =
        // 202, so the first number is item 203.
        Out_Value(first_call_item_ + r, connect_GSM ? 0 : 1, group.Nomer_in_OPC, 0);

        for (int32_t k = 1; k <= group.Kol_dev_on_telefon && !Terminated(); ++k) {
            Pause(milliseconds(1));
            // With no call up, Link_Check sends nothing and reports the alarm at once instead of
            // waiting out a time-out for each attempt.
            thread_GSM_Alarm = !connect_GSM;
            Poll_Slot(group.arr[k]);
        }
        Pause_Between_Passes();
        // Must_End_Opros has the line released even after a number that this pass did not call.
        if (call || Must_End_Opros) {
            group.Must_connect = false;
            channel_->Set_Timeouts(TimeoutMode::Modem, first_meter);
            modem_->Finish_Pass(Modem_Call());
            channel_->Set_Timeouts(TimeoutMode::Meter, first_meter);
            Must_End_Opros = false;
        }
    }
}

void TOpros_device::Poll_Slot(int32_t slot) {
    // Opros_Dev and Out_Value take the current meter from this field, so it must be set before
    // either runs.
    Tekush_Nomer = slot;
    try {
        Opros_Dev();
    } catch (const std::exception& e) {
        // One meter's fault must not keep the others of the channel from being polled.
        Write_Stamped_Line(*log_, context_.clock, std::string(" ") + e.what());
    }
}

void TOpros_device::Opros_Dev() {
    TSET4TM& meter = SET4_Thread.at(static_cast<std::size_t>(Tekush_Nomer));
    if ((meter.Zapret_Avto_Opros && !meter.Must_Opros_Data) || Terminated())
        return;
    Pause(milliseconds(1));
    channel_->Set_Timeout_Profil(0);
    Out_Value(OprosChParam, 1, meter.opros_ch_Tag_OPC, 0);

    // Marks left from the previous meter would make Poll_Parameter skip parameters that this meter
    // has not delivered.
    TypParOproshen.fill(false);
    // The alarm holds until an answer disproves it. Link_Check relies on this when it returns
    // early over an unusable password.
    Answer.Alarm = true;
    // Setup_Port is tried only on an open port. On failure the meter's request flag stays set, so
    // the next cycle tries again.
    if (!Open_Channel() || !channel_->Setup_Port(meter)) {
        Out_Value(0, 1, meter.Alarm_Tag_OPC, 0);
        return;
    }
    if (!Link_Check(meter))
        return;
    // Kept apart because decoding the parameters changes Answer.Alarm. After a failed link check
    // the parameters are still published, but no requests are sent for them.
    Main_Alarm = Answer.Alarm;
    for (int32_t j = 1; j <= meter.Kol_Params; ++j)
        if (!Poll_Parameter(meter, j))
            return;

    Pause(milliseconds(2));
    Answer.Alarm = false;
    Check_Profil(meter, Profil,
                 ProfileJob{*channel_, *log_, context_.clock, [this] { return Terminated(); },
                            ProfileFiles{context_.program_dir, context_.settings.ProfilSeparator},
                            context_.settings.Save_Obmen_v_File});
    Out_Value(OprosChParam, 0, meter.opros_ch_Tag_OPC, 0);
    if (context_.settings.Timeout_Merc230 > kSlowExchange)
        Pause(milliseconds(500));
    Out_Value(DateOprosChParam, context_.clock.NowLocal(), meter.date_opros_ch_Tag_OPC, 0);
    // The request is served. Left set on a meter polled automatically, it would cut every pause
    // between passes short and keep its polling group running for ever.
    meter.Must_Opros_Data = false;
}

bool TOpros_device::Link_Check(TSET4TM& meter) {
    // Without a password of five characters no request can be built; the meter stays in alarm.
    if (platform::Utf8ToCp1251(meter.Password).size() != kPasswordLength)
        return true;
    // The setting counts repeats, so 2 gives three attempts, and zero or a negative value gives
    // one.
    const int attempts = std::max(0, context_.settings.Povtor_Zapros) + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (Terminated())
            return false;
        Answer.sr = thread_GSM_Alarm ? std::string() : Exchange(Link_Check_Request(meter));
        Answer.Alarm = Answer.sr.empty();
        if (!Answer.Alarm || attempt == attempts - 1) {
            Out_Value(0, Answer.Alarm ? 1 : 0, meter.Alarm_Tag_OPC, 0);
            break;
        }
    }
    return true;
}

bool TOpros_device::Poll_Parameter(TSET4TM& meter, int32_t j) {
    const int32_t p = meter.Numbers_Of_Params_Which_IN_Opros[j];
    const TSET4TMParams& param = (*context_.catalogue)[p];
    const int attempts = std::max(0, context_.settings.Povtor_Zapros) + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (Terminated())
            return false;
        if (TypParOproshen[p])
            return true;  // a group answer has already filled it
        Answer.sr = Main_Alarm ? std::string() : Exchange(Parameter_Request(meter, param));
        if (Answer.sr.empty()) {
            Answer.Alarm = true;
            Answer.New_String_ValueInThread.clear();
        }
        // Decode_Answer also runs on an empty answer, so that there is a value to publish. Through
        // the callback it can read further packets itself.
        const double value = Decode_Answer(param, meter, context_.settings.P_S_Q_kVt, Answer, *log_,
                                           [this] { return channel_->Read_Packet(); });
        // Published once per parameter, at the first good answer or after the last attempt, so
        // failures in between stay unseen by the sink.
        if (!Answer.Alarm || attempt == attempts - 1) {
            Out_Value(p, value, meter.Num_Of_Tags_Which_IN_Opros[j], j);
            break;
        }
    }
    return true;
}

std::string TOpros_device::Exchange(const std::string& request) {
    channel_->Send_Packet(request);
    return channel_->Read_Packet();
}

void TOpros_device::Out_Value(int32_t GlobNomerPerem, double value, int32_t tag, int32_t selection_index) {
    const TSET4TM* copy = Meter_Copy(Tekush_Nomer);
    const PublishResult result = context_.sink.Publish(
        Publication{Publisher(), Tekush_Nomer, copy, GlobNomerPerem, value, tag, selection_index, Answer});
    // The sink returns the catalogue entries it filled from a group answer; marking them here
    // saves their separate requests. An index beyond the array throws.
    for (const int32_t L : result.filled)
        TypParOproshen.at(static_cast<std::size_t>(L)) = true;
}

// A pause of 250 ms sleeps 100, 100 and 50, so a stop request waits for one step at most.
bool TOpros_device::Pause(milliseconds duration) {
    while (duration > milliseconds::zero()) {
        if (Terminated())
            return false;
        const milliseconds step = std::min(duration, kPauseStep);
        context_.clock.Sleep(step);
        duration -= step;
    }
    return !Terminated();
}

void TOpros_device::Pause_Between_Passes() {
    // Counts the interval in seconds and looks for a request before each one. Cycle clears
    // Must_opros_thread only after the pass, so a pass begun by a request does not wait here.
    for (int32_t s = 0; s < context_.settings.Interval_oprosa_ch && !Must_opros_thread; ++s)
        if (!Pause(seconds(1)))
            return;
}

}  // namespace trelmo
