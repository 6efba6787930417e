#pragma once
// The settings of "cnf.ini" in the program folder.

#include <cstdint>
#include <string>

#include "dbfeeder/db/dialect.h"

namespace dbfeeder {

struct LoaderSettings {
    std::string dir_input = "SQL\\";  // Location/DirInput
    std::string skobochka1;           // read at start only, never written
    std::string skobochka2;
    int interval = 2;                                       // Timer/Interval, seconds, 1..1000000
    int32_t arch_ti_4days = 0;                              // Time/Arch_TI_4days, seconds since midnight
    int days_delete_ti1min = 4;                             // Days_Delete_TI1min
    bool can_delete_days_ti1min = true;                     // Can_Delete_Days_TI1min
    DatabaseType type_database = DatabaseType::MsSqlMySql;  // Type_database
    int log_size_limit_mb = 10;                             // Log_Size_Limit_MB, 0: none; never written
};

// A missing or unreadable file gives the defaults.
LoaderSettings Load_Settings(const std::string& path);
// "Сохранить настройки": DirInput, Arch_TI_4days, Days_Delete_TI1min, Can_Delete_Days_TI1min.
bool Save_Settings(const std::string& path, const LoaderSettings& settings);
bool Save_Interval(const std::string& path, int interval);
bool Save_Type_database(const std::string& path, DatabaseType type);

// The input folder with a trailing separator ("\" and "/" both end a folder), as a path to open on
// this system: "\" becomes "/".
std::string InputFolderPath(const std::string& dir_input);

}  // namespace dbfeeder
