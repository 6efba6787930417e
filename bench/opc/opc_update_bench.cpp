// Subscriptions at scale, through the interfaces as a client uses them.
//
//   BM_UpdateTick/1, /100   one group-timer tick in which 10 groups of 10,000 active items each
//                           (100,000 items on 100,000 tags, update rate 100 ms) look for changes,
//                           with 1% or 100% of the values changed since the last tick. Counters:
//                           tick_ms (CPU time of one tick), callbacks_per_s and values_per_s
//                           delivered to OnDataChange over that CPU time; target_ms (the most a
//                           1% tick may take); bare_ms, the CPU time of a bare scan over the same
//                           values in the same run (compare each with the one last seen, append
//                           the changed ones), and ratio = tick_ms / bare_ms (target: 20 at most).
//   BM_PublicationLatency   a polling thread publishes a new value into the tables at random
//                           moments; the real group timer thread (50 ms tick, rate 100 ms)
//                           delivers it. Counters: median_ms and worst_ms from publication to
//                           the client's OnDataChange.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/opc/bench_server.h"
#include "bench/opc/da_client.h"

namespace {

using namespace platform;
using std::chrono::milliseconds;

constexpr int kGroups = 10;
constexpr int kItemsPerGroup = 10'000;
using bench::kFirstTag;
constexpr double kTargetMs = 10;

using Server = bench::BenchServer;
using bench::ClientGroup;
using bench::Connect;
using bench::CountingCallback;

// The floor for a tick: one pass over the values comparing each with the one last seen and
// appending the changed ones, with nothing allocated on the way.
class BareScan {
  public:
    explicit BareScan(const std::vector<double>& values) : seen_(values) { changed_.reserve(values.size()); }

    void Run(const std::vector<double>& values) {
        changed_.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] != seen_[i]) {
                seen_[i] = values[i];
                changed_.emplace_back(static_cast<uint32_t>(i), values[i]);
            }
        benchmark::DoNotOptimize(changed_.data());
        benchmark::ClobberMemory();
    }
    std::size_t Changed() const { return changed_.size(); }

  private:
    std::vector<double> seen_;
    std::vector<std::pair<uint32_t, double>> changed_;
};

// The tick runs on the calling thread: its CPU time, unaffected by what else the machine runs.
double Thread_Cpu_Seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void BM_UpdateTick(benchmark::State& state) {
    const int percent = static_cast<int>(state.range(0));
    constexpr int kTags = kGroups * kItemsPerGroup;
    Server server(kTags, false);
    const auto callback = MakeComObject<CountingCallback>();
    std::vector<ComPtr<IOPCServer>> clients;
    std::vector<ClientGroup> groups;
    for (int g = 0; g < kGroups; ++g) {
        clients.push_back(Connect());
        groups.emplace_back(*clients.back().Get(), g, g * kItemsPerGroup, kItemsPerGroup,
                            *callback->GetUnknown());
    }
    // The first tick sends every value once.
    server.clock.Advance(milliseconds(150));
    server.timer.Tick();

    const int changed = kTags * percent / 100;
    const int stride = kTags / changed;
    double value = 1;
    callback->callbacks = 0;
    callback->values = 0;
    double cpu_seconds = 0;
    double bare_seconds = 0;
    BareScan bare(server.tables.Values);
    for (auto _ : state) {
        state.PauseTiming();
        {
            const auto lock = server.guard.Write();
            for (int i = 0; i < changed; ++i)
                server.tables.Values[static_cast<std::size_t>(kFirstTag + i * stride)] = value;
            value += 1;
        }
        server.clock.Advance(milliseconds(150));
        state.ResumeTiming();
        const double start = Thread_Cpu_Seconds();
        server.timer.Tick();
        cpu_seconds += Thread_Cpu_Seconds() - start;
        state.PauseTiming();
        const double bare_start = Thread_Cpu_Seconds();
        bare.Run(server.tables.Values);
        bare_seconds += Thread_Cpu_Seconds() - bare_start;
        state.ResumeTiming();
        if (bare.Changed() != static_cast<std::size_t>(changed))
            state.SkipWithError("the bare scan missed changes");
    }
    if (callback->values != static_cast<uint64_t>(changed) * state.iterations())
        state.SkipWithError(("delivered " + std::to_string(callback->values.load()) + " values, not " +
                             std::to_string(changed * state.iterations()))
                                .c_str());
    state.counters["callbacks_per_s"] = static_cast<double>(callback->callbacks) / cpu_seconds;
    state.counters["values_per_s"] = static_cast<double>(callback->values) / cpu_seconds;
    state.counters["tick_ms"] = cpu_seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["target_ms"] = kTargetMs;
    state.counters["bare_ms"] = bare_seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = cpu_seconds / bare_seconds;
    groups.clear();
    clients.clear();
}
BENCHMARK(BM_UpdateTick)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PublicationLatency(benchmark::State& state) {
    constexpr int kSamples = 40;
    Server server(1, true);
    const auto callback = MakeComObject<CountingCallback>();
    const ComPtr<IOPCServer> client = Connect();
    ClientGroup group(*client.Get(), 0, 0, 1, *callback->GetUnknown());

    std::mutex mutex;
    std::condition_variable arrived;
    double last = 0;
    callback->on_value = [&](double v) {
        const std::lock_guard lock(mutex);
        last = v;
        arrived.notify_all();
    };
    server.timer.Start();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_ms(0, 100);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int sample = 1; sample <= kSamples; ++sample) {
            // A publication at a random phase of the group's period, from a polling thread.
            std::this_thread::sleep_for(milliseconds(pause_ms(random)));
            std::chrono::steady_clock::time_point published;
            std::thread publisher([&] {
                const auto lock = server.guard.Write();
                server.tables.Values[kFirstTag] = sample;
                published = std::chrono::steady_clock::now();
            });
            publisher.join();
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return last == sample; });
            latencies.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - published)
                    .count());
        }
    }
    server.timer.Stop();
    callback->on_value = nullptr;
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_ms"] = latencies[latencies.size() / 2];
    state.counters["worst_ms"] = latencies.back();
}
BENCHMARK(BM_PublicationLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
