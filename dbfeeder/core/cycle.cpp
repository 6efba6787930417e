/*
 * Runs one pass: opens the connection if needed, runs the scans, then the daily packing when its
 * minute matches. The first three scans each have a check in front that may reconnect, steered by
 * the error count in the shared state; a failed check skips only its own scan. An exception ends
 * the pass but is logged here, so the caller still gets its wait.
 */
#include "dbfeeder/core/cycle.h"

#include <exception>

namespace dbfeeder {
namespace {

const char kConnected[] = "Cоединение прошло удачно ";

}  // namespace

Cycle::Cycle(LoaderContext& context, Scans& scans, const std::string& connection_string)
    : context_(context), scans_(scans), connection_string_(connection_string) {}

int Cycle::Period() const {
    return context_.state.back_off ? kBackOffSeconds : context_.settings.interval;
}

int Cycle::Run() {
    Database& db = context_.db;
    if (show_connected_)
        show_connected_(db.IsOpen());
    if (!db.IsOpen() && !db.Open(connection_string_)) {
        context_.log.Log("Ошибка Cоединения из таймера ");
        // With an interval of 2, Period now gives 20; nothing in this class clears the flag again.
        context_.state.back_off = true;
        context_.log.Log("Запросы не выполняются, т.к. нет соединения");
        return Period();
    }
    context_.state.hold = false;
    // Also turns off an indicator left on by a scan that threw in the previous pass.
    context_.hooks.SetWriting(false);
    try {
        RunScans();
    } catch (const std::exception& error) {
        context_.log.Log("Ошибка выполнении главной процедуры записи ");
        context_.log.Log(error.what());
    }
    return Period();
}

void Cycle::RunScans() {
    if (CheckBeforeJournal()) {
        // Cleared before each scan, so a failed step in one does not hold back the next.
        context_.state.hold = false;
        scans_.ScanJournal();
    }
    if (CheckBeforeValues()) {
        context_.state.hold = false;
        scans_.ScanSingleBlocks();
    }
    if (CheckBeforeValues()) {
        context_.state.hold = false;
        scans_.ScanHandoff();
    }
    context_.state.hold = false;
    scans_.ScanAcknowledgements();
    context_.hooks.SetWriting(false);
    if (PackingMinute())
        scans_.DailyPacking(context_.settings.days_delete_ti1min, context_.settings.can_delete_days_ti1min);
}

// Reconnects from the 21st error on. A success in the first block zeroes the count, so the second
// is skipped; a failure raises it further.
bool Cycle::CheckBeforeJournal() {
    LoaderState& state = context_.state;
    if (!context_.db.IsOpen() && state.err_count > kMaxErrors) {
        if (!Reconnect(context_.db)) {
            context_.log.Log("Ошибка Cоединения №1");
            ++state.err_count;
            return false;
        }
        context_.log.Log(kConnected);
        state.err_count = 0;
    }
    if (state.err_count > kMaxErrors) {
        if (!Reconnect(context_.db)) {
            context_.log.Log("Ошибка попытки соединения ");
            ++state.err_count;
            return false;
        }
        context_.log.Log(kConnected);
        state.err_count = 0;
    }
    return true;
}

// Unlike the journal check, this one opens a closed connection at any error count and does not
// count its own failures.
bool Cycle::CheckBeforeValues() {
    LoaderState& state = context_.state;
    if (state.err_count > kMaxErrors) {
        if (!Reconnect(context_.db)) {
            context_.log.Log("Ошибка попытки соединения ");
            return false;
        }
        context_.log.Log(kConnected);
        state.err_count = 0;
    }
    if (!context_.db.IsOpen()) {
        if (!context_.db.Open(connection_string_)) {
            context_.log.Log("Ошибка Cоединения ");
            return false;
        }
        context_.log.Log(kConnected);
    }
    return true;
}

// Seconds since midnight are split into hour and minute: 8100 gives 2 and 135 % 60 = 15, so 02:15.
// The match holds for the whole minute, so several short cycles may each call DailyPacking.
bool Cycle::PackingMinute() const {
    const platform::DateTime now = LocalNow(context_.clock);
    const int packing = context_.settings.arch_ti_4days;
    return now.hour == packing / 3600 && now.minute == packing / 60 % 60;
}

}  // namespace dbfeeder
