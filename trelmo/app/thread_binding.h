#pragma once
// Which polling thread serves which meters: one thread per channel, created in the list order of
// the channels' first meters.

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/tables.h"

namespace trelmo {

// A thread to create: its channel, taken from its first meter, and its meters.
struct ThreadChannel {
    std::string Port;
    int32_t Port_TCP_Thread = 0;
    int32_t RTU_TCP_Thread = 0;
    std::string Host_Thread;  // TCP threads only
    int32_t Port_Thread = 0;
    std::vector<int32_t> meters;  // global slots; the meter at index k-1 is the thread's slot k
};

// Walks the meters in slot order. A meter joins the last-created thread whose Port equals its own
// and, for a TCP meter, whose TCP port equals its PortTCP (a serial meter matches on Port alone);
// without one it opens a new thread.
std::vector<ThreadChannel> Bind_Meters_To_Threads(const Tables& tables);

}  // namespace trelmo
