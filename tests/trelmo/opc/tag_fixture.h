#pragma once
// A polling server in miniature for the OPC handlers: tables, a small catalogue, a meter list the
// build "loads", a fake clock and a run of idle polling threads. The main thread is the caller.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/trelmo/opc/test_threads.h"
#include "trelmo/opc/opc_root.h"
#include "trelmo/opc/tag_context.h"
#include "trelmo/opc/tag_handlers.h"

namespace trelmo::testing {

// Stands still until told; safe to share with the threads of the server.
class FakeClock final : public platform::TimeSource {
  public:
    std::chrono::steady_clock::time_point Monotonic() override {
        return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_ms.load());
    }
    double NowLocal() override {
        ++readings;
        return now;
    }
    void Sleep(std::chrono::milliseconds) override {}
    void Advance(std::chrono::milliseconds duration) { elapsed_ms += duration.count(); }
    std::atomic<double> now{46000.5};
    std::atomic<int64_t> elapsed_ms{0};
    std::atomic<int> readings{0};  // of NowLocal
};

// Catalogue numbers of the test catalogue.
inline constexpr int32_t kPsum = 1;    // VT_R8
inline constexpr int32_t kSerial = 2;  // VT_BSTR
inline constexpr int32_t kRelay = 3;   // VT_BOOL
inline constexpr int32_t kClock = 4;   // VT_DATE

struct MeterSpec {
    std::string Name;
    std::vector<int32_t> params;
};

class TagFixture {
  public:
    TagFixture() {
        auto params = std::make_shared<Catalogue>();
        params->Params[0] = Entry("Alarm", kVtBool);
        params->Params[kPsum] = Entry("Psum", kVtR8);
        params->Params[kSerial] = Entry("Serial", kVtBstr);
        params->Params[kRelay] = Entry("Relay", kVtBool);
        params->Params[kClock] = Entry("Clock", kVtDate);
        catalogue = params;
        Bind_Tag_Handlers(root, context);
    }

    // The meter list the build loads; the value tables stay as they are, as before a first start.
    std::vector<MeterSpec> meter_list;
    FakeClock clock;
    Tables tables;
    TablesGuard guard;
    std::shared_ptr<const Catalogue> catalogue;
    IdleThreadContext thread_context;
    std::vector<std::unique_ptr<TOpros_device>> run;  // the current polling run
    int builds = 0;
    RunOnMainThread run_on_main = [](const std::function<void()>& work) { work(); };

    TagContext context{tables,
                       guard,
                       clock,
                       [this](const std::function<void()>& work) { run_on_main(work); },
                       [this] { return PollingThreads(run); },
                       [this] { return catalogue; },
                       [this](Tables& t) { Load(t); }};
    sOPC root{clock};

    sOPCNode& Node(const std::string& item_id) {
        sOPCNode* node = root.GetOPCNode(item_id, -1);
        if (node == nullptr)
            throw std::out_of_range(item_id);
        return *node;
    }
    std::size_t Tag(const std::string& item_id) { return static_cast<std::size_t>(Node(item_id).Ident); }

  private:
    static TSET4TMParams Entry(const std::string& name, uint16_t type) {
        TSET4TMParams entry;
        entry.Name = name;
        entry.vtDataType = type;
        return entry;
    }

    void Load(Tables& t) {
        ++builds;
        t.Resize_Meters(static_cast<int32_t>(meter_list.size()));
        for (std::size_t i = 0; i < meter_list.size(); ++i) {
            TSET4TM& meter = t.Meters[i + 1];
            meter.Name = meter_list[i].Name;
            meter.Kol_Params = static_cast<int32_t>(meter_list[i].params.size());
            for (std::size_t j = 0; j < meter_list[i].params.size(); ++j)
                meter.Numbers_Of_Params_Which_IN_Opros.Set(j + 1, meter_list[i].params[j]);
        }
    }
};

}  // namespace trelmo::testing
