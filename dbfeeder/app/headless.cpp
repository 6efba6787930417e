#include "dbfeeder/app/headless.h"

#include <QCoreApplication>
#include <iostream>

#include "dbfeeder/app/feeder.h"
#include "common/stop_signals.h"
#include "dbfeeder/core/connection_file.h"
#include "dbfeeder/db/connection_string.h"

namespace dbfeeder {

int Run_Headless(const std::string& program_folder) {
    const common::StopSignals stop;
    NoLoaderHooks hooks;
    Feeder feeder(program_folder, hooks);
    // Start-up problems also go to standard error for the service manager's journal.
    feeder.Log().OnChange([&feeder] {
        if (!feeder.Db().IsOpen())
            std::cerr << "dbfeeder: " << feeder.Log().Lines().back() << "\n";
    });
    feeder.Start([&feeder](const std::string& path) -> std::optional<std::string> {
        feeder.Log().Log("Не найден файл " + path);
        feeder.Log().Log("Не найден файл настройси связи с базой данных " + path);
        if (Save_DB_Put(path, kDefaultConnectionString))
            feeder.Log().Log("Записан файл " + path + " со встроенной базой данных SQLite (dbfeeder.sqlite)");
        else
            feeder.Log().Log("Не удалось записать файл " + path +
                             "; используется встроенная база данных SQLite");
        return std::string(kDefaultConnectionString);
    });
    feeder.Log().OnChange(nullptr);
    return QCoreApplication::exec();
}

}  // namespace dbfeeder
