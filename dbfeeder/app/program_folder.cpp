#include "dbfeeder/app/program_folder.h"

#include <filesystem>

#include "dbfeeder/db/dialect.h"
#include "platform/ini/ini_file.h"

namespace dbfeeder {

std::optional<std::string> EnterProgramFolder(const std::string& folder, std::string& error) {
    std::error_code failure;
    // Resolved before the change of directory, after which a relative path would mean another
    // place.
    const std::filesystem::path absolute = std::filesystem::absolute(folder, failure);
    if (!failure)
        std::filesystem::current_path(absolute, failure);
    if (failure) {
        error = "cannot enter the folder " + folder + ": " + failure.message();
        return std::nullopt;
    }
    // For example, "/srv/a/../b" gives "/srv/b/".
    std::string path = absolute.lexically_normal().string();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

void StartSettingsFor(const std::string& folder, const std::filesystem::path& trelmo_folder) {
    const std::string path = folder + "cnf.ini";
    std::error_code error;
    if (std::filesystem::exists(path, error) || error)
        return;
    platform::IniFile settings;
    settings.WriteString("Location", "DirInput", (trelmo_folder / "SQL").string() + "/");
    // Without a connection file the loader stores into SQLite.
    settings.WriteInteger("Type_database", "Type_database", static_cast<int>(DatabaseType::PostgreSqlSqlite));
    settings.Save(path);
}

}  // namespace dbfeeder
