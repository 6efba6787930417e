// Resident size of `trelmo --headless` with 1000 meters of 50 parameters each, polling started.
// The meters sit behind 100 TCP converters of 10 meters each (so 100 polling threads), served by
// metersim with every line stalled: connections are taken, requests read, nothing answered, so
// every thread waits in a read as long as it runs.
//
// Counters: rss_MiB (resident size once every thread has sent its first request), peak_MiB (the most it was),
// threads (of the process), and the same resident size per meter in KiB.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using std::chrono::milliseconds;

constexpr int kMeters = 1000;
constexpr int kParams = 50;
constexpr int kConverters = 100;
constexpr milliseconds kPatience{30'000};
constexpr milliseconds kLookAgain{100};

std::string Bin(const std::string& program) {
    const char* bin = std::getenv("TRELMO_BIN_DIR");
    return (bin != nullptr ? std::string(bin) : std::string(TRELMO_BIN_DIR)) + "/" + program;
}

// A field of /proc/PID/status in its own unit (kB for sizes); 0 when missing.
long Status_Field(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(name + ":"))
            return std::stol(line.substr(name.size() + 1));
    return 0;
}

// Every polling thread has sent its first request: its exchange log holds a sent frame.
bool Every_Thread_Polling(const std::filesystem::path& dir) {
    for (int n = 1; n <= kConverters; ++n) {
        std::ifstream in(dir / ("Thread" + std::to_string(n) + ".txt"));
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (log.find(" -> ") == std::string::npos)
            return false;
    }
    return true;
}

// The meter list "SEB_2.cfg": meter i on converter i mod kConverters, parameters 1..kParams.
std::string Meter_List(const std::vector<int>& ports) {
    std::ostringstream text;
    const auto line = [&](const auto& value) { text << value << "\r\n"; };
    line(kMeters);
    for (int i = 0; i < kMeters; ++i) {
        char adress[16];
        std::snprintf(adress, sizeof adress, "%03d", i % 1000);
        for (const std::string& field :
             {"M" + std::to_string(i), std::string("127.0.0.1"), std::string("9600"), std::string(adress),
              std::string("00000"), std::to_string(kParams)})
            line(field);
        // Ku, Ki, Delitel_E, Delitel_I, PeriodZasch, parity, Delitel_Psum, DTR, Timeout, Delitel_Pabc_Q,
        // RTS, AutoOpenChan, AutoCRC, Persent, TypeCRC, ReadZachPar
        for (const char* field :
             {"1", "1", "100", "10000", "0", "N", "100", "0", "0", "1000", "0", "1", "1", "0", "2", "0"})
            line(field);
        for (int p = 1; p <= kParams; ++p)
            line(p);
    }
    // download_Profil_N_2, NomerTelefona, Zapret_Avto_Opros, Strokainicializacii, Rus_Name
    for (const char* value : {"0", "", "0", "", ""})
        for (int i = 0; i < kMeters; ++i)
            line(value);
    for (int i = 0; i < kMeters; ++i) {
        line(1);
        line(ports[static_cast<std::size_t>(i % kConverters)]);
    }
    for (int i = 0; i < kMeters; ++i)
        line(0);
    return text.str();
}

void BM_ResidentWhilePolling(benchmark::State& state) {
    for (auto _ : state) {
        std::string pattern = (std::filesystem::temp_directory_path() / "polling-memory-XXXXXX").string();
        const std::filesystem::path dir = ::mkdtemp(pattern.data());

        std::vector<std::string> sim = {Bin("metersim"), "--baud", "0"};
        for (int c = 0; c < kConverters; ++c) {
            sim.push_back("--tcp");
            sim.push_back("c" + std::to_string(c) + "=127.0.0.1:0,stall");
        }
        testsupport::ChildProcess metersim(sim);
        const std::optional<std::string> ready =
            metersim.ReadUntil([](const std::string& line) { return line.starts_with("ready "); }, kPatience);
        if (!ready) {
            state.SkipWithError("metersim did not start");
            break;
        }
        std::map<int, int> by_line;
        std::istringstream words(ready->substr(6));
        for (std::string word; words >> word;)
            by_line[std::stoi(word.substr(1, word.find('=') - 1))] =
                std::stoi(word.substr(word.rfind(':') + 1));
        std::vector<int> ports;
        for (const auto& [line, port] : by_line)
            ports.push_back(port);
        std::ofstream(dir / "SEB_2.cfg", std::ios::binary) << Meter_List(ports);
        // The exchange logs tell when every thread polls.
        std::ofstream(dir / "cnf.ini", std::ios::binary) << "[Save_Obmen_v_File]\r\nSave_Obmen_v_File=1\r\n";

        testsupport::ChildProcess trelmo({Bin("trelmo"), "--headless", "--dir", dir.string()});
        if (!trelmo.ReadLine(kPatience)) {
            state.SkipWithError("trelmo did not start");
            break;
        }
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!Every_Thread_Polling(dir) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(kLookAgain);
        if (!Every_Thread_Polling(dir)) {
            state.SkipWithError("not every thread started polling");
            break;
        }
        const long rss = Status_Field(trelmo.Pid(), "VmRSS");
        const long peak = Status_Field(trelmo.Pid(), "VmHWM");
        const long threads = Status_Field(trelmo.Pid(), "Threads");
        const std::optional<int> status = trelmo.Terminate(kPatience);
        metersim.Terminate(kPatience);
        std::filesystem::remove_all(dir);
        if (status != 0)
            state.SkipWithError("trelmo did not end cleanly");

        state.counters["rss_MiB"] = static_cast<double>(rss) / 1024;
        state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
        state.counters["threads"] = static_cast<double>(threads);
        state.counters["KiB_per_meter"] = static_cast<double>(rss) / kMeters;
    }
}

BENCHMARK(BM_ResidentWhilePolling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
