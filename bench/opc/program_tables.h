#pragma once
// The tables the benchmarks of the outputs serve and the context their tag handlers take: no
// polling threads, and calls for the main thread run where they are made.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "trelmo/model/catalogue.h"
#include "trelmo/model/tables.h"
#include "trelmo/opc/tables_guard.h"
#include "trelmo/opc/tag_context.h"

namespace bench {

template <class ClockType>
struct ProgramTables {
    template <class... ClockArgs>
    explicit ProgramTables(std::function<void(trelmo::Tables&)> load_meter_list, ClockArgs&&... clock_args)
        : clock(std::forward<ClockArgs>(clock_args)...),
          context{tables,
                  guard,
                  clock,
                  [](const std::function<void()>& work) { work(); },
                  [this] { return trelmo::PollingThreads(no_threads); },
                  [this] { return catalogue; },
                  std::move(load_meter_list)} {}

    ClockType clock;
    trelmo::Tables tables;
    trelmo::TablesGuard guard;
    std::shared_ptr<const trelmo::Catalogue> catalogue;
    std::vector<std::unique_ptr<trelmo::TOpros_device>> no_threads;
    trelmo::TagContext context;
};

// A meter list that stays as the benchmark made it.
inline void Keep_Meter_List(trelmo::Tables&) {}

}  // namespace bench
