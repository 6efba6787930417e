#pragma once
// The OPC server of the benchmarks: an address space of `tags` numeric leaves "T0" .. "T<n-1>" on
// tags 701.. with the program's real handlers, a group timer that ticks when told (or runs), and
// the server class offered in the class-object table.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/opc/program_tables.h"
#include "platform/clock/clock.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/group_timer.h"
#include "trelmo/opc/server_context.h"
#include "trelmo/opc/server_factory.h"
#include "trelmo/opc/tag_handlers.h"

namespace bench {

inline constexpr int kFirstTag = 701;

// Monotonic time moves when the benchmark says, or with the real clock for the timer thread.
class BenchClock final : public platform::TimeSource {
  public:
    explicit BenchClock(bool real) : real_(real) {}
    std::chrono::steady_clock::time_point Monotonic() override {
        return real_
                   ? std::chrono::steady_clock::now()
                   : std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(elapsed_ms_.load());
    }
    // Stamps follow the monotonic time: changes are told apart by their stamps.
    double NowLocal() override {
        return 46000.5 + std::chrono::duration<double>(Monotonic().time_since_epoch()).count() / 86400;
    }
    void Sleep(std::chrono::milliseconds) override {}
    void Advance(std::chrono::milliseconds step) { elapsed_ms_ += step.count(); }

  private:
    const bool real_;
    std::atomic<int64_t> elapsed_ms_{0};
};

struct BenchServer : ProgramTables<BenchClock> {
    BenchServer(int tags, bool real_time) : ProgramTables(Keep_Meter_List, real_time), root(clock) {
        catalogue = std::make_shared<trelmo::Catalogue>();
        trelmo::Bind_Tag_Handlers(root, context);
        root.OnInitAddressSpace = [this, tags] {
            tables.Resize_Values(static_cast<std::size_t>(kFirstTag + tags));
            tables.Resize_Tags(static_cast<std::size_t>(kFirstTag + tags));
            for (int i = 0; i < tags; ++i) {
                std::string name = "T";  // appended: GCC 12 misreads "T" + to_string as overlapping
                name += std::to_string(i);
                root.AddLeaf(0, kFirstTag + i, name, platform::VT_R8, platform::OPC_READABLE);
                tables.Tags[static_cast<std::size_t>(kFirstTag + i)].vtDataType = platform::VT_R8;
            }
        };
        root.Start();
    }

    // Every tag takes `value`, as the value bridge stores a publication.
    void Publish_All(double value) {
        const auto lock = guard.Write();
        for (std::size_t tag = kFirstTag; tag < tables.Values.size(); ++tag)
            tables.Values[tag] = value;
    }

    trelmo::sOPC root;
    trelmo::GroupTimer timer;
    trelmo::ServerContext server_context{root, timer, clock};
    trelmo::OPCServerClass server_class{server_context};
};

}  // namespace bench
