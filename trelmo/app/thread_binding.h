#pragma once
// Which polling thread serves which meters: one thread per channel, created in the list order of
// the channels' first meters, and the plan each thread of a run is made from.

#include <cstdint>
#include <vector>

#include "trelmo/meter/thread_plan.h"
#include "trelmo/model/tables.h"

namespace trelmo {

// A thread to create: its channel, taken from its first meter, and its meters.
struct ThreadChannel : ChannelAddress {
    std::vector<int32_t> meters;  // global slots; the meter at index k-1 is the thread's slot k
};

// Walks the meters in slot order. A meter joins the last-created thread whose Port equals its own
// and, for a TCP meter, whose TCP port equals its PortTCP (a serial meter matches on Port alone);
// without one it opens a new thread.
std::vector<ThreadChannel> Bind_Meters_To_Threads(const Tables& tables);

// The plan of thread `number` over the bound meters: copies of their records and telephones. The
// global records learn their thread and slot, and so do the tags of each meter, from its branch to
// its last-poll time.
ThreadPlan Plan_Thread(Tables& tables, const ThreadChannel& bound, int32_t number, int32_t Kol_Groups);

}  // namespace trelmo
