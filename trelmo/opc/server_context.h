#pragma once
// What every server object and group of the process shares: the root with the address space and
// handlers, the thread of the group timers, and the clock (stamps and update periods).

#include "platform/clock/clock.h"
#include "trelmo/opc/group_timer.h"
#include "trelmo/opc/opc_root.h"

namespace trelmo {

struct ServerContext {
    sOPC& root;
    GroupTimer& timer;
    platform::TimeSource& clock;
};

}  // namespace trelmo
