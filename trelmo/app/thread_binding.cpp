#include "trelmo/app/thread_binding.h"

#include <algorithm>

#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

constexpr int32_t kTcpMeter = 1;

std::size_t Index(int32_t i) {
    return static_cast<std::size_t>(i);
}

bool Serves(const ThreadChannel& thread, const TSET4TM& meter) {
    // A TCP meter must match on the TCP port as well; for others Port alone decides.
    return thread.Port == meter.Port &&
           (meter.RTU_TCP != kTcpMeter || thread.Port_TCP_Thread == meter.PortTCP);
}

ThreadChannel Channel_Of(const TSET4TM& meter) {
    ThreadChannel thread;
    thread.Port = meter.Port;
    thread.Port_TCP_Thread = meter.PortTCP;
    thread.RTU_TCP_Thread = meter.RTU_TCP;
    if (meter.RTU_TCP == kTcpMeter && !meter.Port.empty()) {
        thread.Host_Thread = meter.Port;
        thread.Port_Thread = meter.PortTCP;
    }
    return thread;
}

}  // namespace

std::vector<ThreadChannel> Bind_Meters_To_Threads(const Tables& tables) {
    std::vector<ThreadChannel> threads;
    const std::size_t count = MeterCount(tables);
    for (std::size_t r = 1; r <= count; ++r) {
        const TSET4TM& meter = tables.Meters[r];
        // The search runs from the newest thread back. TCP meters 1 to 3 on one host with ports
        // 4001, 4002, 4001 give two threads: 1 and 3, then 2.
        auto last = threads.rbegin();
        while (last != threads.rend() && !Serves(*last, meter))
            ++last;
        ThreadChannel& thread = last != threads.rend() ? *last : threads.emplace_back(Channel_Of(meter));
        thread.meters.push_back(static_cast<int32_t>(r));
    }
    return threads;
}

ThreadPlan Plan_Thread(Tables& tables, const ThreadChannel& bound, int32_t number, int32_t Kol_Groups) {
    ThreadPlan plan;
    plan.Number_of_Thread = number;
    plan.channel = bound;
    plan.Kol_SET4TM_temp = tables.Kol_SET4TM;
    plan.kol_Group_oprosa_temp = Kol_Groups;
    plan.SET4_Thread.reserve(bound.meters.size() + 1);
    plan.NomerTelefona_Thread.reserve(bound.meters.size() + 1);
    for (const int32_t r : bound.meters) {
        const auto k = static_cast<int32_t>(plan.SET4_Thread.size());
        TSET4TM& meter = tables.Meters[Index(r)];
        TSET4TM& copy = plan.SET4_Thread.emplace_back(meter);
        copy.NomerPC = r;
        copy.NomerPC_in_Thread = k;
        plan.NomerTelefona_Thread.push_back(tables.Telefony[Index(r)]);
        meter.Nomer_Thread_ = number;
        meter.NomerPC_in_Thread = k;
        for (int32_t tag = std::max(meter.Nachalo_Tag_OPC, 0);
             tag <= meter.date_opros_ch_Tag_OPC && Index(tag) < tables.Tags.size(); ++tag) {
            tables.Tags[Index(tag)].Nomer_Th = number;
            tables.Tags[Index(tag)].NomerPC_in_thread = k;
        }
    }
    return plan;
}

}  // namespace trelmo
