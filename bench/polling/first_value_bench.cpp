// How long a cold start takes to the first polled value over TCP. metersim serves ten Ethernet
// converters at 9600 Bd, one meter behind each; ten polling threads with the real TCP channel start
// at once, and each one's first value of the meter's selection is timed from the start.
//
//   BM_FirstValue/fast:1, fast:0   Fast_Frame_End on and off (off keeps the pause after connecting)
//
// Counters: first_ms and last_ms, from the start to the first value of the earliest and of the
// latest converter. Off is the time the pause after connecting costs every converter.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "tests/support/child_process.h"
#include "trelmo/meter/modem_link.h"
#include "trelmo/meter/null_exchange_log.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/meter/tcp_channel.h"
#include "trelmo/model/catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;
using trelmo::TSET4TM;

constexpr int kConverters = 10;
constexpr int kBaud = 9600;
// One limit for all the converters together, since Wait() makes a single wait for the whole set.
constexpr auto kPatience = std::chrono::seconds(60);

// Notes when each thread's first value of its meter's selection arrives.
class FirstValueSink final : public trelmo::ValueSink {
  public:
    // Runs on the polling threads, possibly several at once, so the mutex guards both the slots
    // and the count.
    trelmo::PublishResult Publish(const trelmo::Publication& p) override {
        if (p.selection_index > 0) {
            const std::lock_guard lock(mutex_);
            // Slots are zero-based while threads are numbered from 1, so thread 10 writes slot 9.
            // The numbers given in the plans must stay within 1..kConverters, because the index is
            // not checked.
            auto& at = first_[static_cast<std::size_t>(p.from.thread - 1)];
            // Later values of the same thread leave its time alone, so arrived_ counts distinct
            // threads and cannot pass kConverters.
            if (!at) {
                at = Clock::now();
                ++arrived_;
                all_.notify_all();
            }
        }
        return {};
    }

    std::optional<std::vector<Clock::time_point>> Wait() {
        std::unique_lock lock(mutex_);
        // The predicate is tested before sleeping, so values that all came before this call are
        // not missed, and a wake-up for an earlier converter just waits on. If the time runs out
        // with a converter still silent, the result is empty.
        if (!all_.wait_for(lock, kPatience, [&] { return arrived_ == kConverters; }))
            return std::nullopt;
        std::vector<Clock::time_point> times;
        // With arrived_ at kConverters every slot is filled, so none of these dereferences meets
        // an empty optional.
        for (const auto& at : first_)
            times.push_back(*at);
        return times;
    }

  private:
    std::mutex mutex_;
    std::condition_variable all_;
    // Sized up front, because Publish() indexes the slots and never grows them.
    std::vector<std::optional<Clock::time_point>> first_ =
        std::vector<std::optional<Clock::time_point>>(kConverters);
    int arrived_ = 0;
};

std::string Metersim() {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    // The environment variable, when set, wins over the directory compiled in.
    return (bin != nullptr ? std::string(bin) : std::string(TRELMO_BIN_DIR)) + "/metersim";
}

// The ports of "c1=tcp:127.0.0.1:PORT ..." in the ready line, in the order of the converters.
std::vector<int32_t> Ports(const std::string& ready) {
    std::vector<int32_t> ports(kConverters);
    std::istringstream words(ready);
    std::string word;
    while (words >> word) {
        int converter = 0;
        int port = 0;
        if (std::sscanf(word.c_str(), "c%d=tcp:127.0.0.1:%d", &converter, &port) == 2 && converter >= 1 &&
            converter <= kConverters)
            ports[static_cast<std::size_t>(converter - 1)] = port;
    }
    return ports;
}

void BM_FirstValue(benchmark::State& state) {
    const bool fast = state.range(0) != 0;
    for (auto _ : state) {
        std::vector<std::string> sim = {Metersim(), "--baud", std::to_string(kBaud)};
        for (int c = 1; c <= kConverters; ++c) {
            const std::string name = "c" + std::to_string(c);
            // Port 0 lets the system pick a free port for each converter; the ready line then
            // tells which.
            sim.insert(sim.end(), {"--tcp", name + "=127.0.0.1:0", "--meter", name + ":001:00000"});
        }
        testsupport::ChildProcess metersim(sim);
        const std::optional<std::string> ready = metersim.ReadUntil(
            [](const std::string& line) { return line.starts_with("ready "); }, std::chrono::seconds(10));
        if (!ready) {
            // SkipWithError only marks the run as failed, so the function has to return by itself.
            state.SkipWithError("metersim did not start");
            return;
        }
        const std::vector<int32_t> ports = Ports(*ready);

        auto catalogue = std::make_shared<trelmo::Catalogue>();
        trelmo::Build_Catalogue(*catalogue, false);
        trelmo::Settings settings;
        settings.Fast_Frame_End = fast;
        platform::SystemClock clock;
        std::atomic<bool> started{true};
        std::atomic<bool> on{true};
        FirstValueSink sink;
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        // Declared after the sink, clock, settings and flags that the threads are given, so on any
        // exit the threads are destroyed before them.
        std::vector<std::unique_ptr<trelmo::TOpros_device>> threads;
        for (int c = 1; c <= kConverters; ++c) {
            auto log = std::make_unique<trelmo::NullExchangeLog>();
            auto modem = std::make_unique<trelmo::NoModemLink>();
            // The channel takes *log before the pointer is moved into the thread below; the move
            // leaves the log object at the same address.
            auto channel = std::make_unique<trelmo::TcpChannel>(
                "127.0.0.1", ports[static_cast<std::size_t>(c - 1)], settings, clock, *log);
            trelmo::ThreadPlan plan;
            plan.Number_of_Thread = c;
            plan.channel.RTU_TCP_Thread = 1;
            plan.channel.Host_Thread = "127.0.0.1";
            plan.channel.Port_Thread = ports[static_cast<std::size_t>(c - 1)];
            TSET4TM& meter = plan.SET4_Thread.emplace_back();
            meter.Name = "M" + std::to_string(c);
            meter.Port = "127.0.0.1";
            meter.RTU_TCP = 1;
            meter.Adress_SEB_2 = "001";
            meter.Password = "00000";
            meter.Kol_Params = 1;
            // The selection is filled from index 1, and Kol_Params must match the number of
            // entries set.
            meter.Numbers_Of_Params_Which_IN_Opros.Set(1, 1);
            meter.NomerPC = 1;
            meter.NomerPC_in_Thread = 1;
            plan.NomerTelefona_Thread.resize(plan.SET4_Thread.size());
            threads.emplace_back(std::make_unique<trelmo::TOpros_device>(
                trelmo::PollingContext{sink, clock, catalogue, settings, started, on, dir.string(), 1},
                std::move(plan), std::move(log), std::move(modem), std::move(channel)));
        }

        // Taken once everything is built, so starting metersim and constructing the threads are
        // not timed. All converters share this one start.
        const Clock::time_point start = Clock::now();
        for (const auto& thread : threads)
            thread->Start();
        const auto times = sink.Wait();
        // Done before the result is looked at, so a timed-out run is taken down in the same order:
        // threads first, then the simulator they talk to.
        for (const auto& thread : threads)
            thread->Terminate();
        threads.clear();
        metersim.Terminate(std::chrono::seconds(10));
        if (!times) {
            state.SkipWithError("a converter gave no value");
            return;
        }
        const auto ms = [&](Clock::time_point at) {
            return std::chrono::duration<double, std::milli>(at - start).count();
        };
        const auto [first, last] = std::minmax_element(times->begin(), times->end());
        // The library expects seconds: a last value after 850 ms is reported as 0.85. The
        // iteration's time is thus that of the slowest converter.
        state.SetIterationTime(ms(*last) / 1000);
        state.counters["first_ms"] = ms(*first);
        state.counters["last_ms"] = ms(*last);
    }
}

// UseManualTime makes the library use the time set in the loop, leaving out setup and teardown.
// The fixed count keeps it from choosing its own number of repetitions.
BENCHMARK(BM_FirstValue)
    ->ArgName("fast")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
