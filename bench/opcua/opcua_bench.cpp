// 10 subscribers of 10,000 values each, sampling at 100 ms, while 1 % of the values change per
// second (one every 10 ms, as polling threads publish them), in one run:
//   DA  10 in-process clients with a group of 10,000 active items each (update rate 100 ms) on
//       the real group timer thread;
//   UA  10 OPC UA sessions (open62541's client, in a child process so that their work is not
//       counted) with one subscription (publishing 100 ms) of 10,000 monitored items each
//       (sampling 100 ms) on 125 meters x 80 tags.
// Reported: the server process's CPU per second of the run (the publisher included in both), and
// the latency from publication to the client's notification (median, p99). Targets: UA CPU at
// most twice DA CPU; UA median latency at most sampling + publishing interval (200 ms).
//
//   opcua_bench [SECONDS [da|ua]]    (default 10 s per side, both sides)

#include <sys/resource.h>

#include <open62541.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/opc/bench_server.h"
#include "bench/opc/da_client.h"
#include "bench/opc/generated_meters.h"
#include "bench/opc/program_tables.h"
#include "tests/support/child_process.h"
#include "tests/trelmo/web/loopback.h"
#include "trelmo/model/tag_numbers.h"
#include "trelmo/opcua/opcua_server.h"

namespace {

using std::chrono::milliseconds;

constexpr int kSessions = 10;
constexpr int kItems = 10'000;
constexpr int kMeters = 125;
constexpr int kParams = 77;  // + Alarm, Opros_DEV, Date_Last_opros: 80 tags a meter
constexpr milliseconds kChangeEvery{10};
constexpr double kIntervalMs = 100;

// Steady time in milliseconds: the same clock in both processes.
double Now_Ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Process_Cpu_Seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Latencies {
    std::mutex mutex;
    std::vector<double> ms;
    // Values published before this are the initial ones; none counts until it is set.
    std::atomic<double> since{1e300};
    void Add(double published) {
        if (published < since)
            return;
        const double latency = Now_Ms() - published;
        const std::lock_guard lock(mutex);
        ms.push_back(latency);
    }
    std::string Text() {
        const std::lock_guard lock(mutex);
        if (ms.empty())
            return "no values";
        std::sort(ms.begin(), ms.end());
        char text[160];
        std::snprintf(text, sizeof text, "median %.1f ms, p99 %.1f ms, max %.1f ms over %zu values",
                      ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), ms.size());
        return text;
    }
};

// A polling thread's publications: one of `tags` every 10 ms, its value the time of publication.
class Publisher {
  public:
    Publisher(trelmo::Tables& tables, trelmo::TablesGuard& guard, std::vector<std::size_t> tags)
        : tables_(tables), guard_(guard), tags_(std::move(tags)) {}
    void Run(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        auto next = std::chrono::steady_clock::now();
        std::size_t k = 0;
        while (next < end) {
            {
                const auto lock = guard_.Write();
                // Spread over the tags so that every subscriber's items change alike.
                tables_.Values[tags_[(k * 7919) % tags_.size()]] = Now_Ms();
            }
            ++k;
            next += kChangeEvery;
            std::this_thread::sleep_until(next);
        }
    }

  private:
    trelmo::Tables& tables_;
    trelmo::TablesGuard& guard_;
    const std::vector<std::size_t> tags_;
};

struct Figures {
    double cpu_ms_per_s = 0;
    std::string latency;
};

Figures Run_Da(double seconds) {
    bench::BenchServer server(kItems, true);
    const auto callback = platform::MakeComObject<bench::CountingCallback>();
    Latencies latencies;
    callback->on_value = [&](double v) { latencies.Add(v); };
    std::vector<platform::ComPtr<platform::IOPCServer>> clients;
    std::vector<bench::ClientGroup> groups;
    for (int s = 0; s < kSessions; ++s) {
        clients.push_back(bench::Connect());
        groups.emplace_back(*clients.back().Get(), s, 0, kItems, *callback->GetUnknown());
    }
    server.timer.Start();
    std::this_thread::sleep_for(milliseconds(500));  // the first values go out
    std::vector<std::size_t> tags;
    for (int i = 0; i < kItems; ++i)
        tags.push_back(static_cast<std::size_t>(bench::kFirstTag + i));
    Publisher publisher(server.tables, server.guard, tags);
    latencies.since = Now_Ms();
    const double cpu = Process_Cpu_Seconds();
    publisher.Run(seconds);
    const double used = Process_Cpu_Seconds() - cpu;
    std::this_thread::sleep_for(milliseconds(300));
    server.timer.Stop();
    callback->on_value = nullptr;
    groups.clear();
    clients.clear();
    return {used * 1000 / seconds, latencies.Text()};
}

// The miniature polling server the UA side serves: 125 meters of 77 parameters.
struct UaSide : bench::ProgramTables<platform::SystemClock> {
    UaSide() : ProgramTables(bench::Keep_Meter_List) {
        auto built = std::make_shared<trelmo::Catalogue>();
        trelmo::Build_Catalogue(*built, true);
        catalogue = built;
        bench::Generate_Meters(tables, kMeters, kParams);
        const auto size = static_cast<std::size_t>(trelmo::Assign_Tag_Numbers(tables)) + 1;
        tables.Resize_Values(size);
        tables.Resize_Tags(size);
        for (int m = 1; m <= kMeters; ++m) {
            const trelmo::TSET4TM& meter = tables.Meters[static_cast<std::size_t>(m)];
            for (int j = 1; j <= kParams; ++j) {
                const auto tag =
                    static_cast<std::size_t>(meter.Num_Of_Tags_Which_IN_Opros[static_cast<std::size_t>(j)]);
                tables.Tags[tag].vtDataType = trelmo::kVtR8;
                changing.push_back(tag);
                ids.push_back(meter.Name + "." + (*catalogue)[j].Name);
            }
            for (const int32_t tag : {meter.Alarm_Tag_OPC, meter.opros_ch_Tag_OPC})
                tables.Tags[static_cast<std::size_t>(tag)].vtDataType = trelmo::kVtBool;
            tables.Tags[static_cast<std::size_t>(meter.date_opros_ch_Tag_OPC)].vtDataType = trelmo::kVtDate;
            for (const char* name : {"Alarm", "Opros_DEV", "Date_Last_opros"})
                ids.push_back(meter.Name + "." + name);
        }
    }

    std::vector<std::size_t> changing;
    std::vector<std::string> ids;
};

Figures Run_Ua(const char* self, double seconds) {
    UaSide side;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("opcua_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    trelmo::OpcUaServer server(
        side.context, [] {}, dir);
    trelmo::OpcUaSettings settings;
    settings.Port = testsupport::Free_Port();
    server.Start(settings);
    while (!server.Serving())
        std::this_thread::sleep_for(milliseconds(10));

    testsupport::ChildProcess clients(
        {self, "--clients", std::to_string(settings.Port), std::to_string(seconds)});
    const auto ready = clients.ReadUntil([](const std::string& line) { return line.starts_with("ready"); },
                                         std::chrono::seconds(120));
    Figures figures;
    if (!ready) {
        figures.latency = "the clients did not subscribe";
        return figures;
    }
    std::this_thread::sleep_for(milliseconds(500));
    Publisher publisher(side.tables, side.guard, side.changing);
    const double cpu = Process_Cpu_Seconds();
    publisher.Run(seconds);
    figures.cpu_ms_per_s = (Process_Cpu_Seconds() - cpu) * 1000 / seconds;
    figures.latency = clients.ReadAll(std::chrono::seconds(60));
    while (!figures.latency.empty() && figures.latency.back() == '\n')
        figures.latency.pop_back();
    server.Stop();
    std::filesystem::remove_all(dir);
    return figures;
}

void On_Value(UA_Client*, UA_UInt32, void*, UA_UInt32, void* context, UA_DataValue* value) {
    if (UA_Variant_hasScalarType(&value->value, &UA_TYPES[UA_TYPES_DOUBLE]))
        static_cast<Latencies*>(context)->Add(*static_cast<UA_Double*>(value->value.data));
}

// One session: a subscription of every item, served until `stop`.
void Session(const std::string& url, const std::vector<std::string>& ids, Latencies& latencies,
             std::atomic<int>& subscribed, std::atomic<bool>& failed, const std::atomic<bool>& stop) {
    UA_ClientConfig config;
    std::memset(&config, 0, sizeof config);
    config.logging = UA_Log_Stdout_new(UA_LOGLEVEL_FATAL);
    UA_ClientConfig_setDefault(&config);
    config.timeout = 60000;
    UA_Client* client = UA_Client_newWithConfig(&config);
    if (UA_Client_connect(client, url.c_str()) != UA_STATUSCODE_GOOD) {
        failed = true;
        UA_Client_delete(client);
        return;
    }
    UA_String ns_uri = UA_STRING(const_cast<char*>(trelmo::kOpcUaNamespace));
    UA_UInt16 ns = 0;
    UA_Client_NamespaceGetIndex(client, &ns_uri, &ns);
    UA_CreateSubscriptionRequest request = UA_CreateSubscriptionRequest_default();
    request.requestedPublishingInterval = kIntervalMs;
    request.maxNotificationsPerPublish = 0;
    const UA_CreateSubscriptionResponse created =
        UA_Client_Subscriptions_create(client, request, nullptr, nullptr, nullptr);
    constexpr std::size_t kBatch = 1000;
    for (std::size_t first = 0; first < ids.size() && !failed; first += kBatch) {
        const std::size_t count = std::min(kBatch, ids.size() - first);
        std::vector<UA_MonitoredItemCreateRequest> items(count);
        std::vector<void*> contexts(count, &latencies);
        std::vector<UA_Client_DataChangeNotificationCallback> callbacks(count, On_Value);
        std::vector<UA_Client_DeleteMonitoredItemCallback> deletes(count, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            items[i] = UA_MonitoredItemCreateRequest_default(
                UA_NODEID_STRING(ns, const_cast<char*>(ids[first + i].c_str())));
            items[i].requestedParameters.samplingInterval = kIntervalMs;
        }
        UA_CreateMonitoredItemsRequest create;
        UA_CreateMonitoredItemsRequest_init(&create);
        create.subscriptionId = created.subscriptionId;
        create.timestampsToReturn = UA_TIMESTAMPSTORETURN_SOURCE;
        create.itemsToCreate = items.data();
        create.itemsToCreateSize = count;
        UA_CreateMonitoredItemsResponse response = UA_Client_MonitoredItems_createDataChanges(
            client, create, contexts.data(), callbacks.data(), deletes.data());
        if (response.responseHeader.serviceResult != UA_STATUSCODE_GOOD)
            failed = true;
        UA_CreateMonitoredItemsResponse_clear(&response);
    }
    ++subscribed;
    while (!stop)
        UA_Client_run_iterate(client, 10);
    UA_Client_disconnect(client);
    UA_Client_delete(client);
}

// Child: the sessions, each on a thread of its own; prints "ready" once all have subscribed,
// then after `seconds` (and a little for the last notifications) the latencies.
int Run_Clients(int port, double seconds) {
    const UaSide side;  // for the item IDs
    Latencies latencies;
    std::atomic<int> subscribed{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> stop{false};
    const std::string url = "opc.tcp://127.0.0.1:" + std::to_string(port);
    std::vector<std::thread> sessions;
    for (int s = 0; s < kSessions; ++s)
        sessions.emplace_back([&] { Session(url, side.ids, latencies, subscribed, failed, stop); });
    while (subscribed < kSessions && !failed)
        std::this_thread::sleep_for(milliseconds(10));
    latencies.since = Now_Ms() + 500;  // the parent's publisher starts after half a second
    std::printf("ready\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 1.0));
    stop = true;
    for (std::thread& session : sessions)
        session.join();
    std::printf("%s%s\n", latencies.Text().c_str(), failed ? " (a session failed)" : "");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--clients")
        return Run_Clients(std::stoi(argv[2]), std::stod(argv[3]));
    const double seconds = argc >= 2 ? std::stod(argv[1]) : 10;
    const std::string only = argc >= 3 ? argv[2] : "";
    Figures da, ua;
    if (only != "ua") {
        da = Run_Da(seconds);
        std::printf("DA group ticks: %.1f ms CPU per s; latency %s\n", da.cpu_ms_per_s, da.latency.c_str());
        std::fflush(stdout);
    }
    if (only != "da") {
        ua = Run_Ua("/proc/self/exe", seconds);
        std::printf("UA server:      %.1f ms CPU per s; latency %s\n", ua.cpu_ms_per_s, ua.latency.c_str());
    }
    if (da.cpu_ms_per_s > 0 && ua.cpu_ms_per_s > 0)
        std::printf("UA / DA CPU: %.2f (target at most 2); latency target: median at most %.0f ms\n",
                    ua.cpu_ms_per_s / da.cpu_ms_per_s, 2 * kIntervalMs);
    return 0;
}
