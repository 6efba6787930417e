#include "dbfeeder/app/feeder.h"

#include <random>

#include "dbfeeder/core/connection_file.h"
#include "dbfeeder/core/unhandled_error.h"
#include "dbfeeder/loader/loader_scans.h"
#include "platform/logfile/log_file.h"

namespace dbfeeder {
namespace {

constexpr int kPackingPeriodMs = 60000;

// The engine sits behind a shared_ptr so that copies of the returned function draw from one
// sequence instead of repeating the same numbers.
std::function<int()> RetryNumbers() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(0, 8999)(*engine); };
}

}  // namespace

Feeder::Feeder(std::string program_folder, LoaderHooks& hooks, Clock clock)
    : folder_(std::move(program_folder)),
      clock_(clock),
      settings_(Load_Settings(folder_ + "cnf.ini")),
      log_(folder_ + "error_log.log", clock),
      db_(MakeQtDatabase()),
      context_{db_, settings_, state_, log_, hooks, clock, folder_},
      scans_(std::make_unique<LoaderScans>(context_, RetryNumbers())),
      cycle_(std::make_unique<Cycle>(context_, *scans_, connection_string_)) {
    platform::SetLogSizeLimitMegabytes(settings_.log_size_limit_mb);
    cycle_timer_.setSingleShot(true);
    connect(&cycle_timer_, &QTimer::timeout, this, [this] { RunCycle(); });
    packing_timer_.setInterval(kPackingPeriodMs);
    connect(&packing_timer_, &QTimer::timeout, this,
            [this] { Guarded([this] { RunThirtyMinutePacking(); }); });
    db_.OnEvent([this](ConnectionEvent event, const DbError& error) {
        if (event == ConnectionEvent::ConnectFailed) {
            log_.Log(error.text);
            log_.Log(std::to_string(error.code));
        } else if (connection_listener_) {
            connection_listener_(event);
        }
    });
}

Feeder::~Feeder() {
    cycle_timer_.stop();
    packing_timer_.stop();
    // Detached before Close, so that events raised by closing no longer reach the log or the
    // listener.
    db_.OnEvent(nullptr);
    db_.Close();
}

void Feeder::Start(const std::function<std::optional<std::string>(const std::string& path)>& missing) {
    const std::string path = ConfigPath();
    // An existing but empty file counts as found, so `missing` is not asked then.
    if (std::optional<std::string> text = Load_DB_Put(path)) {
        connection_string_ = *text;
    } else if (std::optional<std::string> chosen = missing(path)) {
        connection_string_ = *chosen;
    }
    // A failed open does not stop the start: the timers run anyway and the next cycle tries again.
    if (!db_.Open(connection_string_))
        log_.Log("Не соединился с БД при запуске");
    ScheduleCycle(settings_.interval);
    packing_timer_.start();
}

void Feeder::ScheduleCycle(int seconds) {
    cycle_timer_.start(std::chrono::milliseconds(static_cast<long long>(seconds) * 1000));
}

void Feeder::RunCycle() {
    cycle_running_ = true;
    // Preset so that a cycle cut short by an exception still has a wait to schedule.
    int next = cycle_->Period();
    Guarded([&] { next = cycle_->Run(); });
    cycle_running_ = false;
    ScheduleCycle(next);
}

void Feeder::RunThirtyMinutePacking() {
    scans_->ThirtyMinutePacking();
}

void Feeder::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& error) {
        Log_Unhandled(clock_, error);
    }
}

void Feeder::SetInterval(int seconds) {
    settings_.interval = seconds;
    state_.back_off = false;
    Save_Interval(SettingsPath(), seconds);
    // A waiting cycle waits the new period; a running one picks it up when it ends.
    if (cycle_timer_.isActive())
        ScheduleCycle(seconds);
}

void Feeder::SaveSettings() {
    Save_Settings(SettingsPath(), settings_);
}

void Feeder::SetDatabaseType(DatabaseType type) {
    settings_.type_database = type;
    Save_Type_database(SettingsPath(), type);
}

bool Feeder::SaveConnection(const std::string& connection_string) const {
    return Save_DB_Put(ConfigPath(), connection_string);
}

bool Feeder::ConfigureConnection(const std::function<bool(std::string& connection_string)>& edit) {
    cycle_timer_.stop();
    db_.Close();
    std::string edited = connection_string_;
    bool saved = true;
    if (edit(edited)) {
        connection_string_ = edited;
        saved = SaveConnection(connection_string_);
        if (db_.Open(connection_string_))
            log_.Log("Cоединение прошло удачно ");
        else
            log_.Log("Ошибка Cоединения ");
    }
    // A cycle in progress (the editor ran from inside it) schedules the next one when it ends.
    if (!cycle_running_)
        ScheduleCycle(cycle_->Period());
    return saved;
}

void Feeder::PackManually(int days_kept) {
    Guarded([&] { scans_->DailyPacking(days_kept, true); });
}

}  // namespace dbfeeder
