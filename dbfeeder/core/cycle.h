#pragma once
// One run of the loader's cycle: the connection, the four scans in their order with the checks that
// guard them, and the daily packing when its minute has come. The caller's timer waits the period
// that Run returns (Interval, or 20 seconds while there is no connection), so cycles never overlap
// and tests need no timer at all.

#include <functional>
#include <string>

#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/core/scans.h"

namespace dbfeeder {

class Cycle {
  public:
    static constexpr int kBackOffSeconds = 20;
    static constexpr int kMaxErrors = 20;

    // `connection_string` is read at every cycle (the connection editor may change it).
    Cycle(LoaderContext& context, Scans& scans, const std::string& connection_string);

    // `LabelConnect`: "Есть соединение" (true) or "Нет соединения".
    void OnConnectionShown(std::function<void(bool)> show) { show_connected_ = std::move(show); }

    // Runs one cycle; returns the seconds to wait before the next one.
    int Run();
    // The wait that applies now.
    int Period() const;

  private:
    void RunScans();
    bool CheckBeforeJournal();
    bool CheckBeforeValues();
    bool PackingMinute() const;

    LoaderContext& context_;
    Scans& scans_;
    const std::string& connection_string_;
    std::function<void(bool)> show_connected_;
};

}  // namespace dbfeeder
