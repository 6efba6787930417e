#include "dbfeeder/core/loader_settings.h"

#include <algorithm>
#include <optional>

#include "platform/ini/ini_file.h"

namespace dbfeeder {
namespace {

// Every writer loads the file first, so keys it does not own stay as they are.
template <typename Edit>
bool Update(const std::string& path, Edit edit) {
    std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    // When loading gives nothing, the edit is not run and nothing is written.
    if (!ini)
        return false;
    edit(*ini);
    return ini->Save(path);
}

}  // namespace

LoaderSettings Load_Settings(const std::string& path) {
    LoaderSettings s;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
    if (!ini)
        return s;
    s.dir_input = ini->ReadString("Location", "DirInput", s.dir_input);
    s.skobochka1 = ini->ReadString("Skobochka1", "Skobochka1", "");
    s.skobochka2 = ini->ReadString("Skobochka2", "Skobochka2", "");
    s.interval = std::clamp(ini->ReadInteger("Timer", "Interval", s.interval), 1, 1000000);
    s.arch_ti_4days = ini->ReadTime("Time", "Arch_TI_4days", 0);
    s.days_delete_ti1min = ini->ReadInteger("Days_Delete_TI1min", "Days_Delete_TI1min", s.days_delete_ti1min);
    s.can_delete_days_ti1min = ini->ReadBool("Can_Delete_Days_TI1min", "Can_Delete_Days_TI1min", true);
    s.type_database = DatabaseTypeFromInt(ini->ReadInteger("Type_database", "Type_database", 0));
    s.log_size_limit_mb = ini->ReadInteger("Log_Size_Limit_MB", "Log_Size_Limit_MB", s.log_size_limit_mb);
    return s;
}

bool Save_Settings(const std::string& path, const LoaderSettings& s) {
    return Update(path, [&](platform::IniFile& ini) {
        ini.WriteString("Location", "DirInput", s.dir_input);
        ini.WriteTime("Time", "Arch_TI_4days", s.arch_ti_4days);
        ini.WriteInteger("Days_Delete_TI1min", "Days_Delete_TI1min", s.days_delete_ti1min);
        ini.WriteBool("Can_Delete_Days_TI1min", "Can_Delete_Days_TI1min", s.can_delete_days_ti1min);
    });
}

bool Save_Interval(const std::string& path, int interval) {
    return Update(path, [&](platform::IniFile& ini) { ini.WriteInteger("Timer", "Interval", interval); });
}

bool Save_Type_database(const std::string& path, DatabaseType type) {
    return Update(path, [&](platform::IniFile& ini) {
        // The enum's numeric value is what the file stores, so renumbering DatabaseType would
        // change the meaning of existing files.
        ini.WriteInteger("Type_database", "Type_database", static_cast<int>(type));
    });
}

// Backslashes are converted first, so that a trailing one counts as the separator: "SQL\" gives
// "SQL/", "in\day" gives "in/day/", and an empty setting gives "/".
std::string InputFolderPath(const std::string& dir_input) {
    std::string path = dir_input;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

}  // namespace dbfeeder
