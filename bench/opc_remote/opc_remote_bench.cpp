// The OPC server as a client in another process sees it: every call, callback and returned block
// crosses a class socket. The server runs in this process behind a ClassServer (the two sides share
// the machine's cores, as a SCADA client on the server's machine would); the client holds only
// proxies.
//
//   BM_SyncRead/<items>/<source>/<through>  one IOPCSyncIO::Read of 1 or 1,000 items from the cache
//                           (source 1) or the device (2, the tag tables), and the client freeing the
//                           result; through 1: the transport, 0: in process for comparison.
//                           Time is one round trip. Counter: values_per_s.
//   BM_DataChangeCapacity/<through>  one group-timer tick in which all 10,000 items of a group
//                           (rate 100 ms) changed, delivered in one OnDataChange to the client's
//                           sink; ticks back to back. Time is one tick. Counters: values_per_s,
//                           callbacks_per_s.
//   BM_DataChangeAt100ms    the real group timer (50 ms tick) with a group of 10,000 items at
//                           100 ms, a publisher changing every value every 100 ms, for 5 s; an
//                           update goes at the first tick after the rate has passed. Counters:
//                           values_per_s and callbacks_per_s delivered, worst_gap_ms between two
//                           callbacks.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/opc/bench_server.h"
#include "platform/com/class_factory.h"
#include "platform/com/class_objects.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point_interfaces.h"
#include "platform/com/data_change_callback.h"
#include "platform/com/opc_group_interfaces.h"
#include "platform/com/opc_io_interfaces.h"
#include "platform/com/opc_server_interfaces.h"
#include "platform/com/remote/activation.h"
#include "platform/com/remote/class_server.h"
#include "platform/com/task_allocator.h"
#include "platform/com/utf16.h"
#include "trelmo/opc/class_ids.h"

namespace {

using namespace platform;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kSubscribed = 10'000;

class CountingCallback final : public ComObject<DataChangeCallback> {
  public:
    HRESULT OnDataChange(DWORD, OPCHANDLE, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE*, VARIANT*, WORD*,
                         FILETIME*, HRESULT*) override {
        const auto now = steady_clock::now();
        if (callbacks > 0)
            worst_gap = std::max(worst_gap.load(), now - last);
        last = now;
        ++callbacks;
        values += dwCount;
        return S_OK;
    }

    void Clear() {
        callbacks = 0;
        values = 0;
        worst_gap = steady_clock::duration::zero();
    }

    std::atomic<uint64_t> callbacks{0};
    std::atomic<uint64_t> values{0};
    std::atomic<steady_clock::duration> worst_gap{};
    steady_clock::time_point last;  // on the callback's thread only
};

// A server whose address space has `tags` numeric leaves "T0" .. "T<n-1>" on the real handlers,
// offered on a class socket in a private temporary folder.
struct Server : bench::BenchServer {
    Server(int tags, bool real_time) : BenchServer(tags, real_time) {
        std::string made = (std::filesystem::temp_directory_path() / "opc-remote-bench-XXXXXX").string();
        if (::mkdtemp(made.data()) == nullptr)
            return;
        folder = made;
        ClassServerOptions options;
        options.socket_path = folder + "/server.sock";
        std::string error;
        socket = ClassServer::Start(trelmo::CLSID_OPCDataAccess20, options, &error);
    }
    ~Server() {
        socket.reset();
        WaitForConnectionsToEnd(std::chrono::seconds(5));
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A server object, through the socket or from the class-object table.
    ComPtr<IOPCServer> Connect(bool through_socket) {
        ComPtr<IClassFactory> factory;
        if (through_socket && socket)
            ConnectClassObject(socket->socket_path(), IID_IClassFactory, factory.ReleaseAndGetVoidAddressOf(),
                               {});
        else if (!through_socket)
            CoGetClassObject(trelmo::CLSID_OPCDataAccess20, CLSCTX_INPROC_SERVER, IID_IClassFactory,
                             factory.ReleaseAndGetVoidAddressOf());
        ComPtr<IOPCServer> server;
        if (factory)
            factory->CreateInstance(nullptr, IID_IOPCServer, server.ReleaseAndGetVoidAddressOf());
        return server;
    }

    std::string folder;
    std::unique_ptr<ClassServer> socket;  // goes first, with its connections
};

// A group of `count` active items on T0.. at 100 ms; their server handles.
struct ClientGroup {
    ClientGroup(IOPCServer& server, int count, IUnknown* sink) {
        OPCHANDLE group = 0;
        DWORD rate = 0;
        server.AddGroup(u"g", 1, 100, 1, nullptr, nullptr, 0, &group, &rate, IID_IOPCItemMgt,
                        reinterpret_cast<LPUNKNOWN*>(items.ReleaseAndGetAddressOf()));
        std::vector<std::u16string> ids;
        std::vector<OPCITEMDEF> defs(static_cast<std::size_t>(count));
        ids.reserve(defs.size());
        for (int i = 0; i < count; ++i) {
            ids.push_back(u"T" + Utf8ToUtf16(std::to_string(i)));
            defs[static_cast<std::size_t>(i)].szItemID = ids.back().data();
            defs[static_cast<std::size_t>(i)].bActive = 1;
            defs[static_cast<std::size_t>(i)].hClient = static_cast<OPCHANDLE>(i + 1);
        }
        OPCITEMRESULT* results = nullptr;
        HRESULT* errors = nullptr;
        if (SUCCEEDED(items->AddItems(static_cast<DWORD>(count), defs.data(), &results, &errors)))
            for (int i = 0; i < count; ++i)
                handles.push_back(results[i].hServer);
        CoTaskMemFree(results);
        CoTaskMemFree(errors);
        if (sink == nullptr)
            return;
        items.As<IConnectionPointContainer>()->FindConnectionPoint(IID_IOPCDataCallback,
                                                                   point.ReleaseAndGetAddressOf());
        point->Advise(sink, &cookie);
    }
    ~ClientGroup() {
        if (point)
            point->Unadvise(cookie);
    }
    ComPtr<IOPCItemMgt> items;
    std::vector<OPCHANDLE> handles;
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
};

void BM_SyncRead(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const auto source = static_cast<OPCDATASOURCE>(state.range(1));
    const bool through_socket = state.range(2) != 0;
    Server server(count, false);
    server.Publish_All(1.5);
    {
        const ComPtr<IOPCServer> client = server.Connect(through_socket);
        if (!client) {
            state.SkipWithError("no server object");
            return;
        }
        ClientGroup group(*client.Get(), count, nullptr);
        const ComPtr<IOPCSyncIO> io = group.items.As<IOPCSyncIO>();
        if (group.handles.size() != static_cast<std::size_t>(count) || !io) {
            state.SkipWithError("the items were not added");
            return;
        }
        for (auto _ : state) {
            OPCITEMSTATE* states = nullptr;
            HRESULT* errors = nullptr;
            if (io->Read(source, static_cast<DWORD>(count), group.handles.data(), &states, &errors) != S_OK) {
                state.SkipWithError("read failed");
                break;
            }
            for (int i = 0; i < count; ++i)
                VariantClear(&states[i].vDataValue);
            CoTaskMemFree(states);
            CoTaskMemFree(errors);
        }
    }
    state.counters["values_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SyncRead)
    ->ArgNames({"items", "source", "through"})
    ->ArgsProduct({{1, 1000}, {OPC_DS_CACHE, OPC_DS_DEVICE}, {1, 0}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_DataChangeCapacity(benchmark::State& state) {
    Server server(kSubscribed, false);
    const auto callback = MakeComObject<CountingCallback>();
    const ComPtr<IOPCServer> client = server.Connect(state.range(0) != 0);
    if (!client) {
        state.SkipWithError("no server object");
        return;
    }
    {
        ClientGroup group(*client.Get(), kSubscribed, callback->GetUnknown());
        double value = 1;
        for (auto _ : state) {
            state.PauseTiming();
            server.Publish_All(value += 1);
            server.clock.Advance(milliseconds(150));
            state.ResumeTiming();
            server.timer.Tick();
        }
    }
    if (callback->values != static_cast<uint64_t>(kSubscribed) * state.iterations())
        state.SkipWithError("not every value arrived");
    state.counters["values_per_s"] =
        benchmark::Counter(static_cast<double>(callback->values), benchmark::Counter::kIsRate);
    state.counters["callbacks_per_s"] =
        benchmark::Counter(static_cast<double>(callback->callbacks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DataChangeCapacity)
    ->ArgName("through")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_DataChangeAt100ms(benchmark::State& state) {
    constexpr auto kRun = std::chrono::seconds(5);
    Server server(kSubscribed, true);
    const auto callback = MakeComObject<CountingCallback>();
    const ComPtr<IOPCServer> client = server.Connect(true);
    if (!client) {
        state.SkipWithError("no server object");
        return;
    }
    double seconds = 0;
    {
        ClientGroup group(*client.Get(), kSubscribed, callback->GetUnknown());
        server.timer.Start();
        for (auto _ : state) {
            // The first delivery of every value is not counted.
            std::this_thread::sleep_for(milliseconds(300));
            callback->Clear();
            const auto start = steady_clock::now();
            double value = 1;
            for (auto next = start; next < start + kRun; next += milliseconds(100)) {
                server.Publish_All(value += 1);
                std::this_thread::sleep_until(next + milliseconds(100));
            }
            seconds = std::chrono::duration<double>(steady_clock::now() - start).count();
        }
        server.timer.Stop();
    }
    state.counters["values_per_s"] = static_cast<double>(callback->values) / seconds;
    state.counters["callbacks_per_s"] = static_cast<double>(callback->callbacks) / seconds;
    state.counters["worst_gap_ms"] =
        std::chrono::duration<double, std::milli>(callback->worst_gap.load()).count();
}
BENCHMARK(BM_DataChangeAt100ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
