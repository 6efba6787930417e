#pragma once
// The running loader: settings, connection, message log, the cycle and its timers. The window and
// the headless program both drive one of these; it uses QtCore for its timers only.

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dbfeeder/core/cycle.h"
#include "dbfeeder/core/loader_context.h"
#include "dbfeeder/core/watched_database.h"

namespace dbfeeder {

class Feeder : public QObject {
  public:
    // `program_folder` ends with "/": "cnf.ini", "DB_Put.cfg" and "error_log.log" live there.
    Feeder(std::string program_folder, LoaderHooks& hooks, Clock clock = SystemClock());
    ~Feeder() override;

    // Start-up: reads "DB_Put.cfg" (when it is missing, `missing` is called with its full path and
    // may give a string to use, having saved it), opens the connection and starts the timers; the
    // first cycle runs one period later.
    void Start(const std::function<std::optional<std::string>(const std::string& path)>& missing);

    // `SpinTimer`: sets the period, ends the 20-second wait, writes "Interval".
    void SetInterval(int seconds);
    // "Сохранить настройки".
    void SaveSettings();
    // "Дополнительные настройки" confirmed.
    void SetDatabaseType(DatabaseType type);
    // "Настройка соединения": the cycle pauses, the connection closes, `edit` may change the string
    // (true when confirmed); a confirmed string is saved and opened. False when that save failed
    // (the string is used all the same, until the program ends).
    bool ConfigureConnection(const std::function<bool(std::string& connection_string)>& edit);
    // Writes "DB_Put.cfg"; false when it could not be written.
    bool SaveConnection(const std::string& connection_string) const;
    // "Упаковать вручную" with the days to leave unpacked.
    void PackManually(int days_kept);

    // Connection made or broken (`Labelcnct`).
    void OnConnectionEvent(std::function<void(ConnectionEvent)> listener) {
        connection_listener_ = std::move(listener);
    }

    LoaderSettings& Settings() { return settings_; }
    MessageLog& Log() { return log_; }
    WatchedDatabase& Db() { return db_; }
    Cycle& LoaderCycle() { return *cycle_; }
    std::string ConfigPath() const { return folder_ + "DB_Put.cfg"; }
    std::string SettingsPath() const { return folder_ + "cnf.ini"; }

  private:
    void RunCycle();
    void RunThirtyMinutePacking();
    void ScheduleCycle(int seconds);
    // Runs a timer's or a button's work; what escapes goes to the application's error hook.
    void Guarded(const std::function<void()>& work);

    std::string folder_;
    Clock clock_;
    LoaderSettings settings_;
    LoaderState state_;
    MessageLog log_;
    WatchedDatabase db_;
    std::string connection_string_;
    LoaderContext context_;
    std::function<void(ConnectionEvent)> connection_listener_;
    std::unique_ptr<Scans> scans_;
    std::unique_ptr<Cycle> cycle_;
    QTimer cycle_timer_;
    bool cycle_running_ = false;  // window messages run inside a cycle: never start a second one
    QTimer packing_timer_;
};

}  // namespace dbfeeder
