/*
 * Groups meters by channel in one pass: a meter joins a thread that serves its port or opens a new
 * one, so threads follow the order of their first meters.
 */
#include "trelmo/app/thread_binding.h"

#include "trelmo/model/table_bounds.h"

namespace trelmo {
namespace {

constexpr int32_t kTcpMeter = 1;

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

}  // namespace trelmo
