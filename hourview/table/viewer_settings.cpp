#include "hourview/table/viewer_settings.h"

#include <algorithm>

#include "platform/ini/ini_file.h"

namespace hourview {
namespace {

// Settings carried over from Windows name folders with backslashes.
std::string SlashPath(std::string text) {
    // Outside Windows a backslash is an ordinary character of a file name, so "forms\a" would name
    // one file instead of a file in a folder.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::filesystem::path BelowUnlessAbsolute(const std::string& setting, const std::filesystem::path& folder) {
    const std::filesystem::path path(SlashPath(setting));
    return path.is_absolute() ? path : folder / path;
}

}  // namespace

ViewerSettings LoadViewerSettings(const std::filesystem::path& program_folder) {
    ViewerSettings s;
    const std::optional<platform::IniFile> ini = platform::IniFile::Load(program_folder / kSettingsFile);
    if (!ini)
        return s;
    s.FileName = ini->ReadString("csv", "FileName", s.FileName);
    s.dir = ini->ReadString("csv", "dir", s.dir);
    s.Kol_Points = ini->ReadInteger("Kol_Points", "Kol_Points", s.Kol_Points);
    s.E_Shapka_Table = ini->ReadString("E_Shapka_Table", "E_Shapka_Table", s.E_Shapka_Table);
    s.Shablon = ini->ReadString("Shablon", "Shablon", s.Shablon);
    s.Shablon2 = ini->ReadString("Shablon2", "Shablon2", s.Shablon2);
    s.Vich = ini->ReadBool("Vich", "Vich", s.Vich);
    s.reports = ini->ReadString("Reports", "Folder", s.reports);
    s.profile_hint_shown = ini->ReadBool("Startup", "ProfileHintShown", s.profile_hint_shown);
    return s;
}

bool SaveViewerSettings(const ViewerSettings& s, const std::filesystem::path& program_folder) {
    const std::string path = program_folder / kSettingsFile;
    platform::IniFile ini = platform::IniFile::Load(path).value_or(platform::IniFile());
    ini.WriteString("csv", "FileName", s.FileName);
    ini.WriteString("csv", "dir", s.dir);
    ini.WriteInteger("Kol_Points", "Kol_Points", s.Kol_Points);
    ini.WriteString("E_Shapka_Table", "E_Shapka_Table", s.E_Shapka_Table);
    ini.WriteString("Shablon", "Shablon", s.Shablon);
    ini.WriteString("Shablon2", "Shablon2", s.Shablon2);
    ini.WriteBool("Vich", "Vich", s.Vich);
    ini.WriteString("Reports", "Folder", s.reports);
    ini.WriteBool("Startup", "ProfileHintShown", s.profile_hint_shown);
    return ini.Save(path);
}

std::filesystem::path TreeRoot(const ViewerSettings& settings, const std::filesystem::path& program_folder) {
    return settings.dir.empty() ? program_folder : BelowUnlessAbsolute(settings.dir, program_folder);
}

std::optional<std::filesystem::path> TemplateFile(const std::string& setting,
                                                  const std::filesystem::path& program_folder) {
    // Joined as text because the path operator "/" drops its left side when the right one is
    // absolute. An empty setting names the folder itself, which is no regular file and so gives no
    // template.
    const std::filesystem::path path(program_folder.string() + "/" + SlashPath(setting));
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return path;
}

std::filesystem::path ReportsFolder(const ViewerSettings& settings,
                                    const std::filesystem::path& program_folder) {
    return BelowUnlessAbsolute(settings.reports, program_folder);
}

}  // namespace hourview
