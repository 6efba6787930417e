#pragma once
// What a polling thread is made from when a polling run starts: its channel, copies of its meters
// and of their telephone records, and the numbers its telephone items are counted from.

#include <cstdint>
#include <string>
#include <vector>

#include "trelmo/model/meter_record.h"
#include "trelmo/model/telephone.h"

namespace trelmo {

// The channel of a thread, taken from its first meter.
struct ChannelAddress {
    std::string Port;  // serial device or IP address
    int32_t Port_TCP_Thread = 0;
    int32_t RTU_TCP_Thread = 0;  // 1: TCP channel
    std::string Host_Thread;     // TCP threads only
    int32_t Port_Thread = 0;
};

struct ThreadPlan {
    int32_t Number_of_Thread = 0;
    ChannelAddress channel;
    // Meter copies in slots 1..; slot 0 is unused. Each copy knows its global slot (NomerPC) and its
    // slot here (NomerPC_in_Thread).
    std::vector<TSET4TM> SET4_Thread = std::vector<TSET4TM>(1);
    std::vector<TNomerTelefona> NomerTelefona_Thread = std::vector<TNomerTelefona>(1);  // same slots
    // Meter count, 700 and number of polling groups at creation: number the telephone items.
    int32_t Kol_SET4TM_temp = 0;
    int32_t Kol_params_SET4TM_temp = kMaxParams;
    int32_t kol_Group_oprosa_temp = 0;
};

}  // namespace trelmo
