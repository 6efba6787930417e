// How close the polling engine comes to the line's own speed. metersim serves meters on a
// pseudo-terminal paced at 9600 Bd; a polling thread with the real serial channel and the real value
// bridge polls them. The time from the first publication of the first meter to the last publication
// of the last is divided by the wire time of every byte sent and received meanwhile (10 bits a
// byte): 1.0 would be a line never idle.
//
//   BM_Pass/fast:1, fast:0   one pass over 8 meters x 20 parameters, Fast_Frame_End on and off
//   BM_ProfileDownload       one meter's power profile: the link check and 2976 records
//
// Counters: ratio (the figure above), target (the most it should be), wire_s, exchanges.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/support/child_process.h"
#include "trelmo/app/value_bridge.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/null_exchange_log.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/meter/serial_channel.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/model/tag_numbers.h"

namespace {

using Clock = std::chrono::steady_clock;
using trelmo::Channel;
using trelmo::TSET4TM;

constexpr int kBaud = 9600;
constexpr double kBitsPerByte = 10;
constexpr double kTarget = 1.15;
constexpr std::chrono::seconds kPatience{600};

// Twenty parameters as a site would pick them: powers (one "36" for all seven phase values),
// currents and voltages (one "37"), frequency, the active energy of four tariffs, the day-start
// energy of tariff 1, the meter's clock.
const std::vector<int32_t> kPassParams = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                          11, 12, 13, 14, 15, 17, 18, 21, 77, 82};
constexpr int kPassMeters = 8;

// The real channel, counting the bytes that cross the line.
class CountingChannel final : public Channel {
  public:
    explicit CountingChannel(std::unique_ptr<Channel> line) : line_(std::move(line)) {}

    void Start() override { line_->Start(); }
    bool Open_Port() override { return line_->Open_Port(); }
    bool Setup_Port(TSET4TM& meter) override { return line_->Setup_Port(meter); }
    void Set_Timeouts(trelmo::TimeoutMode mode, const TSET4TM& meter) override {
        line_->Set_Timeouts(mode, meter);
    }
    void Set_Timeout_Profil(int milliseconds) override { line_->Set_Timeout_Profil(milliseconds); }
    void Send_Packet(const std::string& frame) override {
        bytes += frame.size();
        ++exchanges;
        line_->Send_Packet(frame);
    }
    std::string Read_Packet() override {
        std::string answer = line_->Read_Packet();
        bytes += answer.size();
        return answer;
    }
    void Close() override { line_->Close(); }

    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> exchanges{0};

  private:
    std::unique_ptr<Channel> line_;
};

// The value bridge on the polling thread (nothing else touches the tables here), timing the pass:
// from the first publication of the first meter to the last publication ("Date_Last_opros") of the
// last meter.
class TimingSink final : public trelmo::ValueSink {
  public:
    TimingSink(trelmo::Tables& tables, const trelmo::Catalogue& catalogue, int32_t last_meter)
        : tables_(tables), catalogue_(catalogue), last_meter_(last_meter) {}

    trelmo::PublishResult Publish(const trelmo::Publication& p) override {
        trelmo::PublishResult result = trelmo::Out_To_OPC_Main({tables_, catalogue_, grid_}, p);
        std::lock_guard lock(mutex_);
        if (done_)
            return result;
        if (!started_) {
            started_ = true;
            start_ = Clock::now();
            start_bytes_ = channel->bytes;
            start_exchanges_ = channel->exchanges;
        }
        if (p.Tekush_Nomer == last_meter_ && p.GlobNomerPerem == trelmo::DateOprosChParam) {
            done_ = true;
            elapsed_ = Clock::now() - start_;
            bytes_ = channel->bytes - start_bytes_;
            exchanges_ = channel->exchanges - start_exchanges_;
            finished_.notify_all();
        }
        return result;
    }

    struct Pass {
        Clock::duration elapsed;
        std::size_t bytes;
        std::size_t exchanges;
    };
    std::optional<Pass> Wait() {
        std::unique_lock lock(mutex_);
        if (!finished_.wait_for(lock, kPatience, [&] { return done_; }))
            return std::nullopt;
        return Pass{elapsed_, bytes_, exchanges_};
    }

    CountingChannel* channel = nullptr;

  private:
    trelmo::Tables& tables_;
    const trelmo::Catalogue& catalogue_;
    trelmo::NullGridWriter grid_;
    const int32_t last_meter_;
    std::mutex mutex_;
    std::condition_variable finished_;
    bool started_ = false;
    bool done_ = false;
    Clock::time_point start_;
    std::size_t start_bytes_ = 0;
    std::size_t start_exchanges_ = 0;
    Clock::duration elapsed_{};
    std::size_t bytes_ = 0;
    std::size_t exchanges_ = 0;
};

std::string Metersim() {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return (bin != nullptr ? std::string(bin) : std::string(TRELMO_BIN_DIR)) + "/metersim";
}

std::filesystem::path Fresh_Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "polling-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

std::string Adress(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%03d", i);
    return text;
}

struct Scenario {
    int meters;
    std::vector<int32_t> params;
    bool profile;
};

// Runs one pass of `scenario` against metersim and reports its counters; false when it failed.
void Run(benchmark::State& state, const Scenario& scenario, bool fast_frame_end) {
    const std::filesystem::path dir = Fresh_Folder();
    const std::string link = (dir / "ttyBENCH").string();
    std::vector<std::string> sim = {Metersim(), "--pty", "line=" + link, "--baud", std::to_string(kBaud)};
    for (int i = 1; i <= scenario.meters; ++i) {
        sim.push_back("--meter");
        sim.push_back("line:" + Adress(i) + ":00000");
    }
    testsupport::ChildProcess metersim(sim);
    if (!metersim.ReadUntil([](const std::string& line) { return line.starts_with("ready "); },
                            std::chrono::seconds(10))) {
        state.SkipWithError("metersim did not start");
        return;
    }

    trelmo::Tables tables;
    tables.Resize_Meters(scenario.meters);
    for (int r = 1; r <= scenario.meters; ++r) {
        TSET4TM& meter = tables.Meters[r];
        meter.Name = "M" + Adress(r);
        meter.Port = link;
        meter.Adress_SEB_2 = Adress(r);
        meter.Password = "00000";
        meter.Kol_Params = static_cast<int32_t>(scenario.params.size());
        for (std::size_t j = 0; j < scenario.params.size(); ++j)
            meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, scenario.params[j]);
    }
    const std::size_t size = static_cast<std::size_t>(trelmo::Assign_Tag_Numbers(tables)) + 1;
    tables.Resize_Tags(size);
    tables.Resize_Values(size);

    auto catalogue = std::make_shared<trelmo::Catalogue>();
    trelmo::Build_Catalogue(*catalogue, false);
    trelmo::Settings settings;
    settings.Fast_Frame_End = fast_frame_end;
    platform::SystemClock clock;
    std::atomic<bool> started{true};
    std::atomic<bool> on{true};
    TimingSink sink(tables, *catalogue, scenario.meters);
    auto log = std::make_unique<trelmo::NullExchangeLog>();
    auto modem = std::make_unique<trelmo::NoModemLink>();
    auto channel = std::make_unique<CountingChannel>(std::make_unique<trelmo::SerialChannel>(
        link, platform::DeviceNameTable{}, settings, clock, *log, *modem));
    sink.channel = channel.get();
    trelmo::ThreadPlan plan;
    plan.Number_of_Thread = 1;
    plan.channel.Port = link;
    for (int r = 1; r <= scenario.meters; ++r) {
        TSET4TM& copy = plan.SET4_Thread.emplace_back(tables.Meters[r]);
        copy.NomerPC = r;
        copy.NomerPC_in_Thread = r;
        copy.MustGetProfil1 = scenario.profile;
    }
    plan.NomerTelefona_Thread.resize(plan.SET4_Thread.size());
    trelmo::TOpros_device thread({sink, clock, catalogue, settings, started, on, dir.string(), 1},
                                 std::move(plan), std::move(log), std::move(modem), std::move(channel));

    thread.Start();
    const std::optional<TimingSink::Pass> pass = sink.Wait();
    thread.Terminate();
    thread.Join();
    metersim.Terminate(std::chrono::seconds(10));
    std::filesystem::remove_all(dir);
    if (!pass) {
        state.SkipWithError("the pass did not end");
        return;
    }
    const double seconds = std::chrono::duration<double>(pass->elapsed).count();
    const double wire = static_cast<double>(pass->bytes) * kBitsPerByte / kBaud;
    state.SetIterationTime(seconds);
    state.counters["ratio"] = seconds / wire;
    state.counters["target"] = kTarget;
    state.counters["wire_s"] = wire;
    state.counters["exchanges"] = static_cast<double>(pass->exchanges);
}

void BM_Pass(benchmark::State& state) {
    for (auto _ : state)
        Run(state, {kPassMeters, kPassParams, false}, state.range(0) != 0);
}

void BM_ProfileDownload(benchmark::State& state) {
    for (auto _ : state)
        Run(state, {1, {}, true}, true);
}

BENCHMARK(BM_Pass)->ArgName("fast")->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_ProfileDownload)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
