#pragma once
// What the modem dialogue sees of the polling thread it runs in: the thread's channel and clock,
// whether it may go on, and the call the thread wants now. It reaches nothing else of the thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock/clock.h"
#include "trelmo/meter/channel.h"

namespace trelmo {

struct ModemCall {
    Channel& channel;
    platform::TimeSource& clock;
    int32_t Number_of_Thread;  // names the modem log
    // Polling is on and the thread has not been asked to stop.
    std::function<bool()> Going_On;
    // Number and init string of the next call of a modem that calls several numbers.
    const std::string& Tek_Nomer_telefona;
    const std::string& Tek_Stroka_inicializ;
    const bool& All_DEVs_opros_po_zaprosu;       // on-request mode
    const std::atomic<bool>& Must_opros_thread;  // an on-request poll is wanted
};

}  // namespace trelmo
