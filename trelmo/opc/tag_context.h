#pragma once
// What the program's OPC handlers (the tree build, ReadTag, WriteTag) reach of the polling server.
// The tables have one writer, the main thread: whatever these handlers change there, and whatever
// they read of the polling run, they do through run_on_main, which runs the work on the main thread
// and waits for it. ReadTag only reads cells, under the guard's shared side.

#include <functional>
#include <memory>
#include <span>

#include "platform/clock/clock.h"
#include "trelmo/meter/polling_thread.h"
#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/tables_guard.h"

namespace trelmo {

// Runs the work on the main thread and returns once it has run (at once on the main thread
// itself); it may return without running it when the main thread is gone.
using RunOnMainThread = std::function<void(const std::function<void()>& work)>;

// The threads of the current polling run; Nomer_Th n is element n - 1.
using PollingThreads = std::span<const std::unique_ptr<TOpros_device>>;

struct TagContext {
    Tables& tables;
    TablesGuard& guard;
    platform::TimeSource& clock;
    RunOnMainThread run_on_main;
    // The three below are called on the main thread only.
    std::function<PollingThreads()> threads;
    std::function<std::shared_ptr<const Catalogue>()> catalogue;
    // Empties the meter list and loads "SEB_2.cfg" of the program folder into the tables.
    std::function<void(Tables&)> load_meter_list;
};

}  // namespace trelmo
