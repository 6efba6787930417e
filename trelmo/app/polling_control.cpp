#include "trelmo/app/polling_control.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/logfile/log_file.h"
#include "platform/textfile/file_error.h"
#include "platform/textfile/stale_temporaries.h"
#include "trelmo/app/com_port_names.h"
#include "trelmo/app/error_log.h"
#include "trelmo/app/list_check.h"
#include "trelmo/app/schedules.h"
#include "trelmo/app/thread_binding.h"
#include "trelmo/app/value_bridge.h"
#include "trelmo/gsm/gsm_modem_link.h"
#include "trelmo/handoff/handoff_files.h"
#include "trelmo/meter/exchange_log_file.h"
#include "trelmo/meter/null_exchange_log.h"
#include "trelmo/model/meter_list_file.h"
#include "trelmo/model/settings_file.h"
#include "trelmo/model/tag_numbers.h"
#include "trelmo/model/value_file.h"

namespace trelmo {
namespace {

// How often a wait for ending threads serves their publications and looks again.
constexpr std::chrono::milliseconds kWaitStep{10};
// The folder of style sheets, scripts, pictures and pages the web server serves.
constexpr char kWebFolder[] = "web";

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

const char* File_Name(ProgramFile file) {
    switch (file) {
        case ProgramFile::MeterList:
            return kMeterListFileName;
        case ProgramFile::ModemList:
            return kModemListFileName;
        case ProgramFile::GroupList:
            return kGroupFileName;
        case ProgramFile::Values:
            return kValueFileName;
    }
    return kValueFileName;
}

// Why a save that reports its error number failed; empty when it did not.
template <class SaveFunction>
std::string Save_Failure(SaveFunction save) {
    int error = 0;
    return save(&error) ? std::string() : platform::FileErrorText(error);
}

bool Same_File(const std::string& a, const std::string& b) {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(a, ignored) == std::filesystem::weakly_canonical(b, ignored);
}

}  // namespace

PollingControl::PollingControl(std::filesystem::path program_dir, platform::TimeSource& clock,
                               MainThreadCall& main_thread, GridWriter& grid, ChannelFactory channels)
    : program_dir_(std::move(program_dir)),
      clock_(clock),
      main_thread_(main_thread),
      grid_(grid),
      channels_(std::move(channels)) {
    Build_Catalogue();
}

PollingControl::~PollingControl() {
    End_Run();
    Wait_For_Ending(std::nullopt);
}

std::string PollingControl::File(const std::string& name) const {
    return (program_dir_ / name).string();
}

TagContext PollingControl::Opc_Context() {
    return TagContext{tables,
                      guard,
                      clock_,
                      [this](const std::function<void()>& work) { main_thread_.Run(work); },
                      [this] { return PollingThreads(threads_); },
                      [this] { return Params; },
                      [this](Tables& list) { Load_Cfg(list, File(kMeterListFileName)); }};
}

void PollingControl::Start_Up() {
    Opros_Started = false;
    // Before anything is saved: a process that ended may have had this process's number.
    for (const std::string& name : platform::RemoveStaleTemporaries(program_dir_.string()))
        Log_Failure("removed " + name + ", left by a save that did not end", "trelmo::PollingControl");
    {
        const auto lock = guard.Write();
        Check_List(ProgramFile::MeterList, Load_Cfg(tables, File(kMeterListFileName)));
        Check_List(ProgramFile::ModemList, Load_Modems(modems, File(kModemListFileName)));
        Check_List(ProgramFile::GroupList, LoadGroup_From_File(groups, File(kGroupFileName)));
        Load_Settings(settings, File(kSettingsFileName));
        platform::SetLogSizeLimitMegabytes(settings.Log_Size_Limit_MB);
        device_names = Load_Com_Port_Names(File(kSettingsFileName));
        // The threads read the catalogue: it is complete before the first of them starts.
        Build_Catalogue();
    }
    if (tables.Kol_SET4TM > 0) {
        Opros_On = true;
        Begin_Opros();
    }
    const auto lock = guard.Write();
    Init_Tag_Qualities(tables);
    Load_Val(tables, File(kValueFileName));
}

void PollingControl::Check_List(ProgramFile file, const ListRead& read) {
    if (!read.Cut())
        return;
    const std::string name = File_Name(file);
    const std::optional<std::string> copy = Keep_Bad_Copy(File(name), read, clock_.NowLocal());
    held_.insert(file);
    Report(Cut_List_Log_Text(name, read, copy));
    list_warnings_.push_back(Cut_List_Operator_Text(name, read, copy));
}

bool PollingControl::Held(ProgramFile file) const {
    // The value file is laid out in the meter list's order: it follows the list's hold.
    return held_.contains(file) || (file == ProgramFile::Values && held_.contains(ProgramFile::MeterList));
}

void PollingControl::Release(ProgramFile file) {
    held_.erase(file);
}

std::string PollingControl::Write_File(ProgramFile file, const std::string& path) {
    switch (file) {
        case ProgramFile::MeterList: {
            int error = 0;
            switch (Save_Cfg(tables, path, &error)) {
                case MeterListSave::Saved:
                    return {};
                case MeterListSave::KeyUnavailable:
                    return "the password key beside it can be neither read nor created";
                case MeterListSave::WriteFailed:
                    return platform::FileErrorText(error);
            }
            return {};
        }
        case ProgramFile::ModemList:
            return Save_Failure([&](int* error) { return Save_Modems(modems, path, error); });
        case ProgramFile::GroupList:
            return Save_Failure([&](int* error) { return SaveGroup_To_File(groups, path, error); });
        case ProgramFile::Values:
            return Save_Failure([&](int* error) { return Save_Val(tables, path, error); });
    }
    return {};
}

bool PollingControl::Save(ProgramFile file) {
    if (Held(file))
        return false;
    const std::string name = File_Name(file);
    const std::string failure = Write_File(file, File(name));
    Note_Write(name, failure);
    return failure.empty();
}

bool PollingControl::Save_List_As(ProgramFile file, const std::string& path) {
    const std::string failure = Write_File(file, path);
    const bool own = Same_File(path, File(File_Name(file)));
    Note_Write(own ? File_Name(file) : path, failure);
    if (failure.empty() && own)
        Release(file);
    return failure.empty();
}

void PollingControl::Report(const std::string& message) {
    Log_Failure(message, "trelmo::PollingControl");
    std::cerr << "trelmo: " << message << std::endl;
}

void PollingControl::Note_Write(const std::string& file, const std::string& failure) {
    if (const std::optional<std::string> line = write_health_.Note(file, failure))
        Report(*line);
}

void PollingControl::Build_Catalogue() {
    // A new object each time: threads of a stopped run keep reading the one they started with.
    auto catalogue = std::make_shared<Catalogue>();
    trelmo::Build_Catalogue(*catalogue, settings.P_S_Q_kVt);
    Params = std::move(catalogue);
}

void PollingControl::Change_Units(bool P_S_Q_kVt) {
    const auto lock = guard.Write();
    settings.P_S_Q_kVt = P_S_Q_kVt;
    Build_Catalogue();
}

void PollingControl::Begin_Opros() {
    if (Opros_On)
        Start_Opros();
    else
        Stop_Opros();
}

void PollingControl::Start_Opros() {
    End_Run();
    // The new threads open the same ports as those of the stopped run.
    Wait_For_Ending(kPortReleaseWait);
    Opros_Started = false;

    {
        const auto lock = guard.Write();
        if (settings.Group_Read_P_I_U)
            Build_Catalogue();
        const std::size_t size = Index(Assign_Tag_Numbers(tables)) + 1;
        tables.Resize_Tags(size);
        tables.Resize_Values(size);
        Save(ProgramFile::MeterList);
        Create_Threads();
    }
    for (const std::unique_ptr<TOpros_device>& thread : threads_)
        thread->Start();
    Opros_Started = true;

    handoff_timer_.Start_Polling(settings, clock_.Monotonic());
    if (settings.UseWebServer)
        Start_Web_Server();
}

void PollingControl::Start_Web_Server() {
    // Polling goes on without the web interface; only the log says why it is missing.
    if (const std::optional<std::string> problem = web_server_.Start(
            settings.Port_WebServ, WebSite{program_dir_ / kWebFolder, web_tables_}, settings.Address_WebServ))
        Log_Failure(*problem, "trelmo::WebServer");
}

void PollingControl::Log_Failure(const std::string& message, const std::string& source) {
    platform::AppendLogLine(File(kErrorLogFileName), Error_Log_Line(clock_.NowLocal(), message, source));
}

void PollingControl::Create_Threads() {
    const ChannelFactory make_channel = channels_ ? channels_ : Real_Channels(settings, device_names, clock_);
    for (const ThreadChannel& bound : Bind_Meters_To_Threads(tables)) {
        const int32_t number = Kol_Threads() + 1;
        std::unique_ptr<ExchangeLog> log;
        if (settings.Save_Obmen_v_File)
            log = std::make_unique<ExchangeLogFile>(number, program_dir_);
        else
            log = std::make_unique<NullExchangeLog>();
        auto modem = std::make_unique<GsmModemLink>(modems, clock_, settings.Save_Obmen_v_File, program_dir_,
                                                    Opros_On);
        std::unique_ptr<Channel> channel = make_channel(bound, *log, *modem);
        threads_.push_back(
            std::make_unique<TOpros_device>(PollingContext{*this, clock_, Params, settings, Opros_Started,
                                                           Opros_On, program_dir_.string(), run_},
                                            Plan_Thread(tables, bound, number, groups.Kol_Groups),
                                            std::move(log), std::move(modem), std::move(channel)));
    }
}

void PollingControl::Stop_Opros() {
    End_Run();
    handoff_timer_.Stop_Polling();
}

void PollingControl::End_Run() {
    for (std::unique_ptr<TOpros_device>& thread : threads_) {
        thread->Terminate();
        ending_.push_back(std::move(thread));
    }
    threads_.clear();
    ++run_;
}

void PollingControl::Wait_For_Ending(std::optional<std::chrono::milliseconds> limit) {
    const auto deadline = clock_.Monotonic() + limit.value_or(std::chrono::milliseconds::zero());
    const auto ended = [this] {
        return std::all_of(ending_.begin(), ending_.end(),
                           [](const auto& thread) { return thread->Finished(); });
    };
    for (;;) {
        // An ending thread may be waiting in a publication: it cannot end before it is served.
        main_thread_.Serve_Pending();
        if (ended() || (limit && clock_.Monotonic() >= deadline))
            break;
        clock_.Sleep(kWaitStep);
    }
    Join_Ended();
}

void PollingControl::Join_Ended() {
    // Destroying a thread joins it; those that have ended do not keep the main thread waiting.
    std::erase_if(ending_, [](const std::unique_ptr<TOpros_device>& thread) { return thread->Finished(); });
}

PublishResult PollingControl::Publish(const Publication& p) {
    // A thread of a stopped run: nothing of it is stored any more.
    if (p.from.run != run_)
        return {};
    PublishResult result;
    main_thread_.Run([&] { result = Store(p); });
    return result;
}

PublishResult PollingControl::Store(const Publication& p) {
    PublishResult result;
    Run_Logging_Exceptions(File(kErrorLogFileName), clock_, [&] {
        // A thread of a stopped run numbers its tags as its run did; a later run may have given
        // those numbers (and its own thread numbers) to other meters.
        if (p.from.run != run_)
            return;
        const auto lock = guard.Write();
        result = Out_To_OPC_Main(BridgeTarget{tables, *Params, grid_}, p);
    });
    return result;
}

void PollingControl::Timer_Step(double now) {
    Run_Logging_Exceptions(File(kErrorLogFileName), clock_, [&] {
        Join_Ended();
        if (Value_Save_Due(now))
            Save(ProgramFile::Values);
    });
    // A fault in one group ends the group step for this tick only.
    Run_Logging_Exceptions(File(kErrorLogFileName), clock_, [&] { Groups_Step(now); });
    Run_Logging_Exceptions(File(kErrorLogFileName), clock_, [&] { Handoff_Step(now); });
}

void PollingControl::Handoff_Step(double now) {
    const auto monotonic = clock_.Monotonic();
    if (handoff_timer_.Due(monotonic)) {
        // The pass only reads the tables, on the thread that writes them: no guard needed.
        Note_Handoff(handoff_.Timer_arch_ToDB(tables, *Params, now));
    } else if (handoff_.Waiting() > 0 && monotonic >= handoff_retry_at_) {
        Note_Handoff(handoff_.Write());
    } else {
        return;
    }
    handoff_retry_at_ = monotonic + kHandoffRetry;
}

void PollingControl::Note_Handoff(const HandoffWrite& result) {
    const std::string working = std::string(kHandoffFolder) + "/" + kWorkingFile;
    if (result.dropped > 0)
        Report("hand-off: " + std::to_string(result.dropped) + " blocks waiting too long for " + working +
               " were given up");
    Note_Write(working, result.append_failure
                            ? *result.append_failure + "; the blocks are kept and tried again every minute"
                            : std::string());
    // A publish is tried after each block written, or once when none waited.
    if (!result.append_failure || result.written > 0) {
        const std::string published = std::string(kHandoffFolder) + "/" + kPublishedFile;
        Note_Write(published,
                   result.publish_failures.empty() ? std::string() : result.publish_failures.back());
    }
}

void PollingControl::Groups_Step(double now) {
    const int32_t count = std::min(groups.Kol_Groups, static_cast<int32_t>(groups.Groups.size()) - 1);
    // Without groups the tables stay as they are, and the pages kept for them stay valid.
    if (count < 1)
        return;
    // A group started marks its meters' "Opros_DEV" tags, which OPC clients read meanwhile.
    const auto lock = guard.Write();
    for (int32_t i = 1; i <= count; ++i)
        Group_Step(groups.Groups[Index(i)], tables, threads_, now);
}

void PollingControl::Profile_Step(double now) {
    Run_Logging_Exceptions(File(kErrorLogFileName), clock_, [&] {
        if (Profile_Due(settings, now))
            Request_Profiles();
    });
}

void PollingControl::Request_Profiles() {
    for (const std::unique_ptr<TOpros_device>& thread : threads_)
        thread->Request_Profiles();
}

void PollingControl::Exit() {
    for (const ProgramFile file :
         {ProgramFile::MeterList, ProgramFile::ModemList, ProgramFile::GroupList, ProgramFile::Values})
        Save(file);
    if (handoff_.Waiting() > 0)
        Note_Handoff(handoff_.Write());
    // A modem dialogue gives up at its next check.
    Opros_On = false;
    End_Run();
    Wait_For_Ending(std::nullopt);
}

}  // namespace trelmo
